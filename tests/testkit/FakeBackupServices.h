#pragma once

#include <QCoroTask>
#include <QString>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/BackupFilePicker.h"
#include "platform/ProcessExit.h"

// Records every exit the program asks for, and returns.
class FakeProcessExit final : public ProcessExit {
  public:
    void exit(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Answers each pick with the next queued path (none once the queue is empty: a cancelled
// choice), or throws when told to.
class FakeBackupFilePicker final : public BackupFilePicker {
  public:
    QCoro::Task<std::optional<QString>> pickBackupFile() override {
        ++picks;
        if (throws) throw std::runtime_error("the chooser did not open");
        if (answers.empty()) co_return std::nullopt;
        const QString path = answers.front();
        answers.pop_front();
        co_return path;
    }
    std::deque<QString> answers;
    bool throws = false;
    int picks = 0;
};
