/*
 * Declares the update page, whose private steps share opening_ and error_ and end in the caller's
 * done callback.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "home/UpdateNotice.h"

class QLabel;
class QPushButton;

// The full page that announces a newer version.
class UpdateNoticeScreen : public QWidget {
  public:
    UpdateNoticeScreen(AppScope& scope, UpdateNotice notice, std::function<void()> done,
                       QWidget* parent = nullptr);
    bool isOpening() const { return opening_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QCoro::Task<void> markSeen();
    void updateNow();
    void refresh();
    // Held by reference, so the scope must outlive the screen.
    AppScope& scope_;
    UpdateNotice notice_;
    std::function<void()> done_;
    bool opening_ = false;
    std::optional<QString> error_;
    QWidget* errorHolder_;
    // Null when the notice has no link; test it before use.
    QPushButton* update_ = nullptr;
    QPushButton* later_;
};
