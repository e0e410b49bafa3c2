/*
 * Shows a dark full page that offers a newer version and records that the user has seen it. The
 * constructor builds the column once; refresh() then redraws the changing parts from opening_ and
 * error_. The later button goes straight to markSeen(), which notes the version for this run,
 * writes it to the settings and calls done_. The update button gets there only after updateNow()
 * has opened the link; a failed opening leaves the page up with an error box and both buttons
 * usable.
 */
#include "home/ui/UpdateNoticeScreen.h"

#include <QCoroFuture>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "kit/Actions.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/FriendlyError.h"

UpdateNoticeScreen::UpdateNoticeScreen(AppScope& scope, UpdateNotice notice,
                                       std::function<void()> done, QWidget* parent)
    : QWidget(parent), scope_(scope), notice_(std::move(notice)), done_(std::move(done)) {
    setObjectName(QStringLiteral("updateNoticeScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new DarkPage(Size::darkColumnWidest, this);
    outer->addWidget(page);
    auto* c = page->column();
    c->addWidget(new IconLabel(Glyph::systemUpdateAlt, IconSize::noticeMark,
                               QColor::fromRgb(AppColor::white)),
                 0, Qt::AlignHCenter);
    c->addSpacing(Space::xlNudge);
    c->addWidget(darkPageText(QStringLiteral("فيه نسخة أحدث من بيلومار"), TextToken::darkHeadline,
                              QColor::fromRgb(AppColor::white)));
    c->addSpacing(Space::mNudge);
    c->addWidget(darkPageText(
        QStringLiteral("النسخة اللي عندك ") + QString::fromLatin1(currentAppVersion) +
            QStringLiteral("، والمتاح دلوقتي ") + notice_.version + QStringLiteral("."),
        TextToken::darkBody, withOpacity(AppColor::white, 0.7), "updateVersions"));
    c->addSpacing(Space::s);
    c->addWidget(darkPageText(QStringLiteral("التحديث بيجيب آخر التحسينات والإصلاحات. بياناتك زي "
                                             "ما هي — مفيش حاجة بتضيع."),
                              TextToken::darkNote, withOpacity(AppColor::white, 0.6)));
    c->addSpacing(Space::xl);
    // A lasting slot for the error box above the buttons: refresh() fills or empties it, so the
    // rest of the column is not rebuilt.
    errorHolder_ = new QWidget();
    errorHolder_->setLayout(new QVBoxLayout());
    errorHolder_->layout()->setContentsMargins(0, 0, 0, Space::m);
    c->addWidget(errorHolder_);
    // Without a link there is nothing to open: update_ stays null, which refresh() checks for, and
    // the later button is the only way on, worded to match.
    if (!notice_.link.isEmpty()) {
        update_ = new QPushButton(QStringLiteral("حدّث دلوقتي"));
        update_->setObjectName(QStringLiteral("updateNowButton"));
        update_->setMinimumHeight(ControlHeight::wizard);
        update_->setIcon(
            glyphIcon(Glyph::download, IconSize::l, QColor::fromRgb(AppColor::darkNavy)));
        update_->setFont(appFont(TextToken::darkLightButton));
        setButtonLook(update_, ButtonVariant::lightOnDark());
        c->addWidget(update_);
        c->addSpacing(Space::s);
        connect(update_, &QPushButton::clicked, this, [this] { updateNow(); });
    }
    later_ = new QPushButton(notice_.link.isEmpty() ? QStringLiteral("تمام، كمّل شغل")
                                                    : QStringLiteral("بعدين — كمّل شغل"));
    later_->setObjectName(QStringLiteral("updateLaterButton"));
    later_->setProperty("variant", QStringLiteral("text"));
    later_->setFont(appFont(TextToken::darkTextButton));
    setButtonLook(later_, ButtonVariant::inkOnly(withOpacity(AppColor::white, 0.7)));
    c->addWidget(later_);
    connect(later_, &QPushButton::clicked, this, [this] { markSeen(); });
    // Comes last because it uses later_ and errorHolder_; with no error yet, it hides the empty
    // holder together with its bottom margin.
    refresh();
}

void UpdateNoticeScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

void UpdateNoticeScreen::refresh() {
    if (update_) {
        update_->setEnabled(!opening_);
        update_->setText(opening_ ? QStringLiteral("بنفتح...") : QStringLiteral("حدّث دلوقتي"));
    }
    later_->setEnabled(!opening_);
    // takeAt() gives up the layout item, and deleting that item does not delete its widget, so
    // both are deleted here. Otherwise an old error box would stay beside the new one.
    while (QLayoutItem* item = errorHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    errorHolder_->setVisible(error_.has_value());
    if (error_) {
        auto* box = notice(*error_, NoticeKind::error);
        box->setObjectName(QStringLiteral("updateErrorBox"));
        errorHolder_->layout()->addWidget(box);
    }
}

QCoro::Task<void> UpdateNoticeScreen::markSeen() {
    // The screen may be destroyed while the write is awaited. This guard lives in the coroutine's
    // own frame, so it can still be tested afterwards.
    QPointer<UpdateNoticeScreen> self(this);
    AppScope* scope = &scope_;
    const QString version = notice_.version;
    // Not again in this run for this version, whatever the write does.
    seenUpdateVersions(*scope).update([&](QSet<QString> set) {
        set.insert(version);
        return set;
    });
    std::optional<QString> failure;
    try {
        // The call and the await both stand inside the try, so a throw from either becomes the
        // text shown below.
        QFuture<void> writing =
            writeSetting(scope->database(), QStringLiteral("latest_app_seen"), version);
        co_await writing;
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    // When the screen has gone during the write, done_ is not called either, as it went with the
    // screen.
    if (!self) co_return;
    self->opening_ = false;
    self->refresh();
    if (failure) SnackBar::show(self, *failure, QColor::fromRgb(AppColor::errorRed));
    // The user goes on to the home either way.
    if (self->done_) self->done_();
}

void UpdateNoticeScreen::updateNow() {
    if (opening_) return;
    opening_ = true;
    error_.reset();
    refresh();
    const std::optional<QString> answer = openUpdateLink(notice_.link);
    // No value means the link was opened; a value is the error text to show. On success opening_
    // stays true, so both buttons remain disabled until markSeen() clears it after the write.
    if (!answer) {
        markSeen();
        return;
    }
    opening_ = false;
    error_ = answer;
    refresh();
}
