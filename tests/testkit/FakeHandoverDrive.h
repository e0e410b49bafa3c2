#pragma once

#include <QCoroTimer>
#include <QFile>
#include <QSaveFile>
#include <memory>

#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/Handover.h"
#include "backup/HandoverState.h"

// One Drive folder's two hand-over files, shared by the simulated computers of a test.
struct FakeHandoverFolder {
    std::optional<QByteArray> state;
    std::optional<QByteArray> data;
    bool offline = false;  // every call fails as a lost connection
    int dataUploads = 0;
    int stateWrites = 0;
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
    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        if (!folder_->data) co_return std::nullopt;
        const QString path = folder + QLatin1Char('/') + handoverDataFileName();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw DriveError(QStringLiteral("write failed"));
        file.write(*folder_->data);
        file.commit();
        co_return path;
    }
    QCoro::Task<void> uploadHandoverZip(QString path) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        online();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw DriveError(QStringLiteral("read failed"));
        folder_->data = file.readAll();
        ++folder_->dataUploads;
        co_return;
    }

  private:
    void online() const {
        if (folder_->offline) throw DriveError(QStringLiteral("مفيش إنترنت."));
    }
    std::shared_ptr<FakeHandoverFolder> folder_;
};
