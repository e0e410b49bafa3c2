/*
 * Shows the page where the user picks shop owner or customer, and stores the pick as a setting. A
 * tap on either card runs chooseAppMode, which fills a WriteAction with this screen's flags and
 * callbacks and lets runWriteAction carry out the save. Progress comes back through showBusy,
 * which locks or frees both cards together. Nothing here navigates to another page.
 */
#include "lookup/ui/AppModeChooserScreen.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

namespace {

// A white card with a tinted icon box, a bold title and a text.
QWidget* modeChoiceCard(char16_t glyph, QRgb tint, const QString& title, const QString& text) {
    // Made without a parent; the caller hands it straight to a PressCard.
    auto* card = new CardSurface(QColor::fromRgb(AppColor::white), Radius::xlNudge);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Space::xlNudge, Space::xlNudge, Space::xlNudge, Space::xlNudge);
    row->setSpacing(Space::l);
    // One tint serves twice: at 12 percent opacity it fills the box, at full strength it colours
    // the glyph.
    auto* box = new CardSurface(withOpacity(tint, 0.12), Radius::control, card);
    box->setFixedSize(IconSize::modeBadge, IconSize::modeBadge);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(new IconLabel(glyph, IconSize::boxMark, QColor::fromRgb(tint), box), 0,
                         Qt::AlignCenter);
    row->addWidget(box);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Space::xs);
    texts->addWidget(makeLabel(title, TextToken::sheetHeading, QColor::fromRgb(AppColor::darkNavy),
                               card, {.wrap = false}));
    texts->addWidget(
        makeLabel(text, TextToken::settingsLine, QColor::fromRgb(AppColor::muted), card));
    // The stretch of 1 gives the texts all the width that the fixed-size icon box leaves.
    row->addLayout(texts, 1);
    return card;
}

}  // namespace

// The class gives the two card pointers no initial value, so both must be assigned here before
// showBusy can touch them. The cards call chooseAppMode and drop the returned task; a QCoro task
// starts at once and runs on without its handle.
AppModeChooserScreen::AppModeChooserScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("modeChooserScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new DarkPage(Size::darkColumnWide, this);
    outer->addWidget(page);
    auto* column = page->column();
    column->addWidget(new AppLogo(IconSize::logo), 0, Qt::AlignHCenter);
    column->addSpacing(Space::xxlNudge);
    column->addWidget(darkPageText(QStringLiteral("أهلًا بيك في بيلومار"), TextToken::welcomeTitle,
                                   QColor::fromRgb(AppColor::white)));
    column->addSpacing(Space::s);
    column->addWidget(darkPageText(QStringLiteral("انت بتستخدم التطبيق كإيه؟"), TextToken::darkLead,
                                   withOpacity(AppColor::white, 0.72)));
    column->addSpacing(Space::xxxlNudge);
    merchantCard_ =
        new PressCard(modeChoiceCard(Glyph::store, AppColor::darkNavy, QStringLiteral("صاحب محل"),
                                     QStringLiteral("تدير عملاءك وعقودك وأقساطك وأرباحك.")),
                      [this] { chooseAppMode(AppMode::merchant); });
    merchantCard_->setObjectName(QStringLiteral("modeMerchantCard"));
    column->addWidget(merchantCard_);
    column->addSpacing(Space::lNudge);
    customerCard_ = new PressCard(
        modeChoiceCard(Glyph::person, AppColor::successGreen, QStringLiteral("عميل"),
                       QStringLiteral("تتابع أقساطك بكود العقد اللي أخدته من المحل.")),
        [this] { chooseAppMode(AppMode::customer); });
    customerCard_->setObjectName(QStringLiteral("modeCustomerCard"));
    column->addWidget(customerCard_);
    column->addSpacing(Space::xxl);
    column->addWidget(darkPageText(QStringLiteral("تقدر تغيّر اختيارك في أي وقت من الإعدادات"),
                                   TextToken::darkNote, withOpacity(AppColor::white, 0.6)));
}

// Both cards follow the flag, so the other mode can't be tapped while the first choice is being
// saved.
void AppModeChooserScreen::showBusy(bool busy) {
    merchantCard_->setEnabled(!busy);
    customerCard_->setEnabled(!busy);
}

QCoro::Task<void> AppModeChooserScreen::chooseAppMode(AppMode mode) {
    // Nobody is signed in yet: no rights and no hand-over question; saveSetting announces the
    // new settings itself. After a save that went through, busy stays: the root gate replaces
    // this page once the settings reload.
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    action.busy = &busy_;
    action.committed = &committed_;
    // The write can outlast the screen; QPointer then turns null and the callback does nothing.
    QPointer<AppModeChooserScreen> self(this);
    action.showBusy = [self](bool busy) {
        if (self) self->showBusy(busy);
    };
    // A plain lambda, not a coroutine: it returns saveSetting's own task, and captures the scope
    // pointer and the mode rather than the screen.
    auto writing = runWriteAction(std::move(action), [scope = &scope_, mode] {
        return saveSetting(*scope, QStringLiteral("app_mode"), appModeSettingText(mode));
    });
    co_await std::move(writing);
}

void AppModeChooserScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}
