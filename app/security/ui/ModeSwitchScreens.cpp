/*
 * Asks about and saves the change between merchant and customer use, and clears the saved
 * look-ups. The settings card and the customer settings page hand their work to runWriteAction,
 * with a WriteAction prepared by modeWrite and functions that open the question and start the
 * save. switchAppModeConfirmed takes a shorter path: it asks and saves by itself and leaves a
 * failure to its caller.
 */
#include "security/ui/ModeSwitchScreens.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"
#include "lookup/ModeSwitch.h"
#include "security/SettingsSectionRules.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"

namespace {

QPushButton* outlinedButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setMinimumHeight(ControlHeight::button);
    return button;
}

// The text and button come without a parent; adding them to the layout makes them children of
// body, which is handed to the card.
QWidget* sectionCard(const QString& title, char16_t icon, QLabel* text, QPushButton* button) {
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::m);
    layout->addWidget(text);
    layout->addWidget(button);
    SectionCard::Options options;
    options.title = title;
    options.icon = icon;
    return new SectionCard(options, body);
}

// The strings are taken by value so that they stay alive in the coroutine while the dialog is
// open. Only the refusing button's text varies; the accepting one is fixed.
QCoro::Task<bool> askSwitch(QWidget* context, QString title, QString text, QString no) {
    auto asking = confirmDialog(context, title, text, no, QStringLiteral("أيوة، حوّل"));
    co_return co_await std::move(asking);
}

// A write of this computer's mode or saved look-ups: no right or hand-over question, and the
// settings announce their change themselves.
WriteAction modeWrite(AppScope& scope, QWidget* view) {
    WriteAction action;
    action.scope = &scope;
    action.view = view;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    return action;
}

}  // namespace

QCoro::Task<bool> switchAppModeConfirmed(QWidget* context, AppScope& scope, AppMode target) {
    // The scope may be destroyed while the question is open, so it is followed by a QPointer and
    // tested before the save.
    QPointer<AppScope> guarded(&scope);
    // Only the change to customer mode carries an explanation; the change to merchant mode shows
    // the title alone.
    const QString text = target == AppMode::customer ? appModeSwitchToCustomerText() : QString();
    auto asking =
        askSwitch(context, appModeSwitchTitle(target), text, QStringLiteral("لأ، سيبها زي ما هي"));
    const bool yes = co_await std::move(asking);
    if (!yes || !guarded) co_return false;
    auto saving = switchAppMode(*guarded, target);
    // Nothing is caught here: an exception from the save reaches whoever awaits this task, and
    // true is answered only after the save has finished.
    co_await std::move(saving);
    co_return true;
}

QCoro::Task<void> switchAppModeOrReport(QWidget* contextWidget, AppScope& scope, AppMode target) {
    WriteAction action = modeWrite(scope, contextWidget);
    const QString text = target == AppMode::customer ? appModeSwitchToCustomerText() : QString();
    // confirm holds a function, so the dialog opens when runWriteAction calls it and not while the
    // action is being filled in. The values it needs are captured by copy.
    action.confirm = [contextWidget, target, text] {
        return askSwitch(contextWidget, appModeSwitchTitle(target), text,
                         QStringLiteral("لأ، سيبها زي ما هي"));
    };
    // The save starts inside the lambda; calling switchAppMode here directly would start it before
    // the question was answered.
    auto writing = runWriteAction(std::move(action),
                                  [&scope, target] { return switchAppMode(scope, target); });
    co_await std::move(writing);
}

QWidget* createUsageTypeCard(AppScope& scope, AppMode current, QWidget* parent) {
    auto* button = outlinedButton(usageModeSwitchText(current), "usageTypeSwitchButton");
    auto* card = sectionCard(
        QStringLiteral("نوع الاستخدام"), Glyph::swapHoriz,
        makeLabel(usageModeLine(current), TextToken::settingsLine, rgb(AppColor::muted)), button);
    card->setParent(parent);
    card->setObjectName(QStringLiteral("usageTypeCard"));
    AppScope* scopePtr = &scope;
    // The line, the button text and the target all come from current when the card is built:
    // merchant gives customer, anything else gives merchant. Another mode needs a newly built
    // card.
    const AppMode target = current == AppMode::merchant ? AppMode::customer : AppMode::merchant;
    // With the card as context the connection ends when the card is deleted. The scope is held as
    // a plain pointer and must outlive the card. The returned task may be dropped, since a QCoro
    // task starts at once and runs on without its handle.
    QObject::connect(button, &QPushButton::clicked, card,
                     [card, scopePtr, target] { switchAppModeOrReport(card, *scopePtr, target); });
    return card;
}

CustomerModeSettingsScreen::CustomerModeSettingsScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("customerModeSettingsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGradientAppBar(QStringLiteral("الإعدادات")));
    auto* column = new QWidget();
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    cards->setSpacing(Space::m);
    auto* toMerchant = outlinedButton(QStringLiteral("حوّل لوضع صاحب المحل"), "toMerchantButton");
    cards->addWidget(
        sectionCard(QStringLiteral("نوع الاستخدام"), Glyph::swapHoriz,
                    makeLabel(QStringLiteral("انت مستخدم التطبيق كعميل — بتستعلم عن عقدك بالكود."),
                              TextToken::settingsLine, rgb(AppColor::muted)),
                    toMerchant));
    auto* clear = outlinedButton(QStringLiteral("امسح البيانات المحفوظة"), "clearSavedButton");
    cards->addWidget(sectionCard(
        QStringLiteral("البيانات المحفوظة"), Glyph::storage,
        makeLabel(QStringLiteral(
                      "التطبيق بيحفظ آخر استعلام على تليفونك عشان يفتح بسرعة ويشتغل من غير نت."),
                  TextToken::settingsLine, rgb(AppColor::muted)),
        clear));
    // The stretch takes the spare height, so the cards stay together at the top.
    cards->addStretch(1);
    layout->addWidget(new PageBody(column, Size::columnMaxWidth), 1);
    connect(toMerchant, &QPushButton::clicked, this, [this] { switchToMerchant(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearSaved(); });
}

QCoro::Task<void> CustomerModeSettingsScreen::switchToMerchant() {
    WriteAction action = modeWrite(scope_, this);
    action.confirm = [this] {
        return askSwitch(this, merchantModeSwitchTitle(), QString(), QStringLiteral("لأ"));
    };
    auto writing = runWriteAction(
        std::move(action), [this] { return switchToMerchantMode(scope_); },
        [this] {
            // pop() names no page, so it is called only while this page is on top; otherwise it
            // could close a page opened over this one. Without a navigator nothing is popped.
            if (Navigator* navigator = Navigator::of(this);
                navigator && navigator->topPage() == this)
                navigator->pop();
        });
    co_await std::move(writing);
}

QCoro::Task<void> CustomerModeSettingsScreen::clearSaved() {
    // Unlike the mode switches this sets no question of its own, only the text for a successful
    // clearing.
    WriteAction action = modeWrite(scope_, this);
    action.successText = savedLookupDataClearedText();
    auto writing =
        runWriteAction(std::move(action), [this] { return clearSavedLookupData(scope_); });
    co_await std::move(writing);
}
