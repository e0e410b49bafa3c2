/*
 * Gives screens shared helpers for user actions: busy work one at a time, opening links and pages,
 * copying a link, showing a failed load. runBusy() and copyLinkTap() wait on the event loop, where
 * a widget can vanish meanwhile, so they hold a QPointer and test it before touching the widget
 * again.
 */
#include "kit/Actions.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "platform/Platform.h"
#include "shell/FriendlyError.h"

QCoro::Task<> waitMs(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

QCoro::Task<> runBusy(QPointer<QObject> owner, BusyMark* mark, int n,
                      std::function<QCoro::Task<>()> action) {
    // The test and the set come before the first await, so two quick taps cannot both start. With
    // action 1 running, a call for action 2 returns at once; it is not queued.
    if (!mark || mark->running) co_return;
    mark->running = n;
    if (mark->changed) mark->changed();
    // Held back so that the mark is cleared before the caller receives the failure.
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // The mark belongs to the owner, so the pointer to it is valid only while the owner lives.
    if (owner) {
        mark->running.reset();
        if (mark->changed) mark->changed();
    }
    if (failure) std::rethrow_exception(failure);
}

bool openExternalUrl(const QUrl& link) {
    return Platform::urlOpener().open(link);
}

void openPage(QWidget* context, QWidget* page, bool replace) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        // Without a navigator nothing would take the page over, so it is deleted here. Callers
        // must not count on page after the call.
        delete page;
        return;
    }
    if (replace)
        navigator->replace(page);
    else
        navigator->push(page);
}

CopyLinkButton::CopyLinkButton(const QString& link, QWidget* parent)
    : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("copyLinkButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("copyLinkToolButton"));
    button_->setToolTip(QStringLiteral("انسخ اللينك"));
    button_->setAutoRaise(true);
    button_->setIconSize(QSize(22, 22));
    button_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"));
    layout->addWidget(button_);
    setCopied(false);
    QPointer<CopyLinkButton> self = this;
    connect(button_, &QToolButton::clicked, this, [self] { copyLinkTap(self); });
}

void CopyLinkButton::setCopied(bool copied) {
    copied_ = copied;
    button_->setIcon(copied ? glyphIcon(Glyph::check, 22, QColor::fromRgb(AppColor::successGreen))
                            : glyphIcon(Glyph::contentCopy, 22, QColor::fromRgb(AppColor::muted)));
}

QCoro::Task<> copyLinkTap(QPointer<CopyLinkButton> button) {
    if (!button) co_return;
    Platform::clipboard().setText(button->link());
    if (!button) co_return;
    button->setCopied(true);
    co_await waitMs(CopyLinkButton::copiedMs);
    // The button may have been destroyed during the wait; then there is no glyph to restore.
    if (!button) co_return;
    button->setCopied(false);
}

QWidget* buildFriendlyErrorBox(const std::exception_ptr& error, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("friendlyErrorBox"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(errorInfoBox(friendlyError(error), holder));
    return holder;
}
