#pragma once

#include <QNetworkReply>

#include "data/Errors.h"

// An awaited outside operation that ran past its deadline. HTTP clients throw it when their own
// time limit ends a request.
class TimeoutError : public AppError {
    using AppError::AppError;
};

// A network request that failed with the given reply error.
class NetworkError : public AppError {
  public:
    NetworkError(QNetworkReply::NetworkError code, const QString& message)
        : AppError(message), code_(code) {}
    QNetworkReply::NetworkError code() const { return code_; }

    // True when no connection to the server could be made or kept (refused, closed, host not
    // found, timed out, no network, and the same at a proxy). HTTP statuses, TLS, redirect and
    // protocol errors and a cancelled request are not connection failures.
    bool isConnectionFailure() const {
        switch (code_) {
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::RemoteHostClosedError:
            case QNetworkReply::HostNotFoundError:
            case QNetworkReply::TimeoutError:
            case QNetworkReply::TemporaryNetworkFailureError:
            case QNetworkReply::NetworkSessionFailedError:
            case QNetworkReply::UnknownNetworkError:
            case QNetworkReply::ProxyConnectionRefusedError:
            case QNetworkReply::ProxyConnectionClosedError:
            case QNetworkReply::ProxyNotFoundError:
            case QNetworkReply::ProxyTimeoutError:
                return true;
            default:
                return false;
        }
    }

  private:
    QNetworkReply::NetworkError code_;
};
