#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/BackupFilePicker.h"

// Answers each pick with the next queued path (none once the queue is empty: a cancelled
// choice), or throws when told to.
class FakeBackupFilePicker final : public BackupFilePicker {
  public:
    QCoro::Task<std::optional<QString>> pickBackupFile(QStringList notOffered) override {
        ++picks;
        notOffers.push_back(notOffered);
        if (throws) throw std::runtime_error("the chooser did not open");
        if (answers.empty()) co_return std::nullopt;
        const QString path = answers.front();
        answers.pop_front();
        co_return path;
    }
    std::deque<QString> answers;
    bool throws = false;
    int picks = 0;
    std::vector<QStringList> notOffers;  // what each pick was told not to offer
};
