#pragma once

#include <QCoroTimer>
#include <QFile>
#include <QSaveFile>
#include <memory>
#include <utility>
#include <vector>

#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/Handover.h"
#include "backup/HandoverState.h"

// One Drive folder's two hand-over files, shared by the simulated computers of a test.
struct FakeHandoverFolder {
    std::optional<QByteArray> state;
    std::optional<QByteArray> data;
    bool offline = false;        // every call fails as a lost connection
    std::exception_ptr failure;  // when set, every call fails with it
    int dataUploads = 0;
    int stateWrites = 0;
    // The data file's transfers report these shares of its size, in order, as bytes done of the
    // size, or of -1 when the size is not sent. While held, each report, and then the transfer's
    // end, waits until the test has let that many steps go.
    std::vector<double> reportedShares;
    bool sizeSent = true;
    bool held = false;
    int letGo = 0;
    int reportsMade = 0;
};

// The reports a transfer made, in order: bytes done and the total.
struct TransferReports {
    using Report = std::pair<std::int64_t, std::int64_t>;
    std::shared_ptr<std::vector<Report>> made = std::make_shared<std::vector<Report>>();
    TransferProgress progress() const {
        return [made = made](std::int64_t done, std::int64_t total) {
            made->emplace_back(done, total);
        };
    }
};

// The hand-over files of one computer's Drive client: every call answers from the shared folder
// on the next turn of the event loop, so that the calls of two computers interleave as they
// would over the network.
class FakeHandoverDrive final : public HandoverDrive {
  public:
    explicit FakeHandoverDrive(std::shared_ptr<FakeHandoverFolder> folder)
        : folder_(std::move(folder)) {}

    QCoro::Task<bool> handoverZipExists() override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        co_return folder_->data.has_value();
    }
    QCoro::Task<std::optional<QString>> readHandoverStateText() override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        if (!folder_->state) co_return std::nullopt;
        co_return QString::fromUtf8(*folder_->state);
    }
    QCoro::Task<void> writeHandoverStateText(QString text) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        folder_->state = text.toUtf8();
        ++folder_->stateWrites;
        co_return;
    }
    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder,
                                                            TransferProgress progress) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        if (!folder_->data) co_return std::nullopt;
        auto reporting = report(folder_->data->size(), progress);
        co_await std::move(reporting);
        const QString path = folder + QLatin1Char('/') + handoverDataFileName();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw DriveError(QStringLiteral("write failed"));
        file.write(*folder_->data);
        file.commit();
        co_return path;
    }
    QCoro::Task<void> uploadHandoverZip(QString path, TransferProgress progress) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw DriveError(QStringLiteral("read failed"));
        auto reporting = report(file.size(), progress);
        co_await std::move(reporting);
        folder_->data = file.readAll();
        ++folder_->dataUploads;
        co_return;
    }

  private:
    // Reports the folder's shares of the size; while held, each report and then the end wait
    // until the test lets that step go.
    QCoro::Task<void> report(std::int64_t size, TransferProgress progress) {
        const std::vector<double> shares = folder_->reportedShares;
        int step = 0;
        for (const double share : shares) {
            auto waiting = stepLetGo(step++);
            co_await std::move(waiting);
            if (progress)
                progress(std::int64_t(share * double(size)), folder_->sizeSent ? size : -1);
            ++folder_->reportsMade;
        }
        auto ending = stepLetGo(step);
        co_await std::move(ending);
    }
    QCoro::Task<void> stepLetGo(int step) {
        while (folder_->held && folder_->letGo <= step)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    void online() const {
        if (folder_->offline) throw DriveError(QStringLiteral("مفيش إنترنت."));
        if (folder_->failure) std::rethrow_exception(folder_->failure);
    }
    std::shared_ptr<FakeHandoverFolder> folder_;
};
