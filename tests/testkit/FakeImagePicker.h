#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/ImagePicker.h"

// Answers each pick with the next queued file (none: the user cancelled; an empty queue cancels
// too) and records the titles it was asked with. A queued failure text is thrown instead.
// whilePicking, when set, runs while the picker is open (a user signed out meanwhile).
class FakeImagePicker final : public ImagePicker {
  public:
    void queueFile(const QString& path) { answers_.push_back(Answer{path, {}}); }
    void queueCancel() { answers_.push_back(Answer{std::nullopt, {}}); }
    void queueFailure(const QString& text) { answers_.push_back(Answer{std::nullopt, text}); }

    QCoro::Task<std::optional<QString>> pickImage(QString title) override {
        titles.append(title);
        if (whilePicking) whilePicking();
        if (answers_.empty()) co_return std::nullopt;
        Answer next = answers_.front();
        answers_.pop_front();
        if (!next.failure.isEmpty()) throw std::runtime_error(next.failure.toStdString());
        co_return next.file;
    }

    QStringList titles;
    std::function<void()> whilePicking;

  private:
    struct Answer {
        std::optional<QString> file;
        QString failure;
    };
    std::deque<Answer> answers_;
};
