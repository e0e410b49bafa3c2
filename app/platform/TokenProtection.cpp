#include "platform/TokenProtection.h"

#ifdef _WIN32

#include "platform/DataProtection_win.h"

namespace {

const QByteArray windowsMark = QByteArrayLiteral("ZRDP2");

// The optional entropy of every call: fixed for the life of the installation, since another
// value cannot open the files written with this one.
ProtectedBytes protectionEntropy() {
    const QByteArray label = QStringLiteral("حساب-درايف-مربوط-v2").toUtf8();
    return ProtectedBytes(label.begin(), label.end());
}

}  // namespace

// The sealed secret travels in the stored form itself, so the entry name needs no place here.
QCoro::Task<std::optional<QByteArray>> SystemTokenProtection::protect(QString, QByteArray plain) {
    const auto sealed = callWindowsDataProtection(true, ProtectedBytes(plain.begin(), plain.end()),
                                                  protectionEntropy());
    if (!sealed) co_return std::nullopt;
    co_return windowsMark +
        QByteArray(reinterpret_cast<const char*>(sealed->data()), qsizetype(sealed->size()));
}

QCoro::Task<std::optional<QByteArray>> SystemTokenProtection::unprotect(QString,
                                                                        QByteArray stored) {
    if (stored.size() < windowsMark.size() + 1 || !stored.startsWith(windowsMark))
        co_return std::nullopt;
    const QByteArray body = stored.mid(windowsMark.size());
    const auto opened = callWindowsDataProtection(false, ProtectedBytes(body.begin(), body.end()),
                                                  protectionEntropy());
    if (!opened) co_return std::nullopt;
    co_return QByteArray(reinterpret_cast<const char*>(opened->data()), qsizetype(opened->size()));
}

QCoro::Task<void> SystemTokenProtection::forget(QString) {
    co_return;
}

bool SystemTokenProtection::isItsForm(const QByteArray& stored) const {
    return stored.size() > windowsMark.size() && stored.startsWith(windowsMark);
}

#else

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <chrono>

namespace {

const QByteArray keyringMark = QByteArrayLiteral("ZRSS1");
const QString keyringService = QStringLiteral("com.morvek.Pellomar");
constexpr std::chrono::seconds keyringLimit{10};

// Runs a keyring job to its end; false when it failed or did not answer in time. A job that
// is still running when the time is up deletes itself once it ends.
QCoro::Task<bool> runKeyringJob(QKeychain::Job* job, const QString& entry) {
    job->setAutoDelete(false);
    job->setKey(entry);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, keyringLimit);
    if (!finished) {
        job->setAutoDelete(true);
        co_return false;
    }
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok) job->deleteLater();
    co_return ok;
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> SystemTokenProtection::protect(QString entry,
                                                                      QByteArray plain) {
    auto* job = new QKeychain::WritePasswordJob(keyringService);
    job->setBinaryData(plain);
    const bool ok = co_await runKeyringJob(job, entry);
    if (!ok) co_return std::nullopt;
    job->deleteLater();
    co_return keyringMark;
}

QCoro::Task<std::optional<QByteArray>> SystemTokenProtection::unprotect(QString entry,
                                                                        QByteArray stored) {
    if (stored != keyringMark) co_return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(keyringService);
    const bool ok = co_await runKeyringJob(job, entry);
    if (!ok) co_return std::nullopt;
    QByteArray secret = job->binaryData();
    job->deleteLater();
    if (secret.isEmpty()) co_return std::nullopt;
    co_return secret;
}

QCoro::Task<void> SystemTokenProtection::forget(QString entry) {
    auto* job = new QKeychain::DeletePasswordJob(keyringService);
    const bool ok = co_await runKeyringJob(job, entry);
    if (ok) job->deleteLater();
}

bool SystemTokenProtection::isItsForm(const QByteArray& stored) const {
    return stored == keyringMark;
}

#endif
