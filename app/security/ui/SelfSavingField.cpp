/*
 * Gives the settings fields that save themselves when Enter is pressed or the focus leaves, with
 * no save button. Each field installs an event filter on its line edit; the filter starts save(),
 * which asks a decision function what to do with the typed text and passes accepted values to
 * saveSettingOrReport. That function runs the write action and calls the field's restore callback
 * when nothing was committed. The fields keep the stored value apart from the text being edited,
 * so a failed write has something to put back. The scope is held by reference and must outlive the
 * fields.
 */
#include "security/ui/SelfSavingField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "kit/MoneyField.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/AppSettings.h"
#include "security/Permissions.h"
#include "security/SettingFieldSave.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

WriteAction::Right settingsSectionRight() {
    return {Permission::manageSettings, settingsRightRefusal()};
}

// The key, value, callback and rights are taken by value because the coroutine is suspended during
// the write, and the caller's own strings may be gone by then.
QCoro::Task<bool> saveSettingOrReport(AppScope& scope, QWidget* contextWidget, QString key,
                                      QString value, std::function<void()> onFailure,
                                      std::vector<WriteAction::Right> rights) {
    WriteAction action;
    action.scope = &scope;
    action.view = contextWidget;
    action.rights = std::move(rights);
    action.askHandOver = false;
    // saveSetting announces the new settings itself.
    action.raisesDataRevision = false;
    auto writing = runWriteAction(std::move(action),
                                  [&scope, key, value] { return saveSetting(scope, key, value); });
    const auto outcome = co_await std::move(writing);
    // An empty std::function throws when called, hence the last test; callers that need no
    // restoring can leave the callback out.
    if (!outcome.committed() && outcome.shown && onFailure) onFailure();
    co_return outcome.committed();
}

namespace {

// Enter, or the focus leaving the box.
bool isSaveEvent(QEvent* event) {
    // Qt also sends FocusOut when the window is deactivated, so switching to another window saves
    // too.
    if (event->type() == QEvent::FocusOut) return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the numeric keypad; both must be
        // tested.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}

QLineEdit* numberBox(int width, const QString& pattern, QWidget* parent) {
    QLineEdit* box = makeTextField({.leftToRight = true, .centred = true}, parent);
    box->setFixedWidth(width);
    // The theme's style sheet sets the size of every field; the number boxes have their own.
    setFieldFont(box, TextToken::numberFieldText);
    // The pattern has to match the whole text, so other characters can't be typed. The patterns
    // used here end in a star and so accept an empty box, which means save() can meet empty text.
    // The box owns the validator.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    // The hint only picks the layout of an on-screen keyboard; the validator does the restricting.
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    return box;
}

QLabel* suffixLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, TextToken::fieldSuffix, QColor::fromRgb(AppColor::muted),
                              parent, {.name = "fieldSuffix", .wrap = false});
    // The boxes of a section line up whatever their suffix.
    label->setMinimumWidth(Size::suffixWidth);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

MoneySettingField::MoneySettingField(AppScope& scope, const QString& label, const QString& note,
                                     std::int64_t value, const QString& key, QWidget* parent)
    : QWidget(parent), scope_(scope), value_(value), key_(key) {
    setObjectName(QStringLiteral("moneySetting_") + key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    MoneyField::Options options;
    options.label = label;
    options.helpText = note;
    // Typing alone saves nothing; the event filter below decides when to save.
    options.onChanged = [](const QString&) {};
    field_ = new MoneyField(options, this);
    field_->setText(moneySettingText(value));
    column->addWidget(field_);
    // Focus and key events go to the inner line edit, not to this widget, so the filter must sit
    // there.
    field_->input()->installEventFilter(this);
}

QLineEdit* MoneySettingField::input() const {
    return field_->input();
}

bool MoneySettingField::eventFilter(QObject* watched, QEvent* event) {
    // An event filter can't wait, so the task is started and left to finish by itself. Enter
    // followed by leaving the box calls save() twice, and each call decides afresh from the text
    // at that moment.
    if (watched == field_->input() && isSaveEvent(event)) save();
    // The base filter returns false, so the line edit still handles the key or focus change
    // itself.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> MoneySettingField::save() {
    const FieldSave decision = moneySettingSave(field_->text(), value_);
    // A restore decision puts the stored amount back and writes nothing; a decision that is
    // neither restore nor save leaves the text alone.
    if (decision.kind == FieldSaveKind::restore) field_->setText(moneySettingText(value_));
    if (decision.kind != FieldSaveKind::save) co_return;
    // The settings page can be closed while the write runs, so everything after the wait goes
    // through self.
    QPointer<MoneySettingField> self(this);
    // The restore action and the task are made in statements of their own: with GCC 12 a
    // lambda made inside a co_await expression is destroyed twice.
    std::function<void()> restore = [self] {
        // Reads value_ when the failure happens, not when the save began, so a setValue call made
        // in between is respected.
        if (self) self->field_->setText(moneySettingText(self->value_));
    };
    auto saving = saveSettingOrReport(scope_, self, key_, decision.value, restore);
    const bool saved = co_await std::move(saving);
    // value_ moves only after a commit, which keeps it equal to a stored amount for the next
    // restore. The decision carries text: "5000" becomes 5000.
    if (saved && self) self->value_ = decision.value.toLongLong();
}

// ---------------------------------------------------------------------------------------------

GraceDaysField::GraceDaysField(AppScope& scope, const QString& label, const QString& suffix,
                               std::int64_t days, const QString& key, QWidget* parent)
    : QWidget(parent), scope_(scope), days_(days), key_(key) {
    setObjectName(QStringLiteral("graceDaysField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch gives spare width to the label, keeping the box and its suffix at the row's end.
    row->addWidget(makeLabel(label, TextToken::fieldLabel, rgb(AppColor::darkNavy), this), 1);
    input_ = numberBox(Size::numberBox, QStringLiteral("[0-9]*"), this);
    input_->setObjectName(QStringLiteral("graceDaysInput"));
    input_->setText(QString::number(days));
    row->addWidget(input_);
    row->addWidget(suffixLabel(suffix, this));
    input_->installEventFilter(this);
}

bool GraceDaysField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && isSaveEvent(event)) save();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> GraceDaysField::save() {
    const FieldSave decision = graceDaysSave(input_->text());
    // Without a save decision the typed text stays in the box and nothing is written.
    if (decision.kind != FieldSaveKind::save) co_return;
    QPointer<GraceDaysField> self(this);
    // The key of this field is always the grace days.
    std::function<void()> restore = [self] {
        if (self) self->input_->setText(QString::number(self->days_));
    };
    auto saving = saveSettingOrReport(scope_, self, QString::fromLatin1(SettingKey::lateFeeGrace),
                                      decision.value, restore);
    co_await std::move(saving);
}

// ---------------------------------------------------------------------------------------------

NumberSettingField::NumberSettingField(AppScope& scope, const QString& label, const QString& suffix,
                                       const QString& initialText, const QString& key,
                                       bool integerOnly, bool money, std::int64_t storedPiasters,
                                       QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      initial_(initialText),
      stored_(storedPiasters),
      key_(key),
      money_(money) {
    setObjectName(QStringLiteral("numberSetting_") + key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeLabel(label, TextToken::fieldLabel, rgb(AppColor::darkNavy), this), 1);
    input_ = numberBox(Size::numberBoxWide,
                       integerOnly ? QStringLiteral("[0-9]*") : QStringLiteral("[0-9.]*"), this);
    input_->setObjectName(QStringLiteral("numberInput"));
    // Replaces the digits-only hint from numberBox, whose keyboard may have no decimal point.
    if (!integerOnly) input_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input_->setText(initialText);
    row->addWidget(input_);
    row->addWidget(suffixLabel(suffix, this));
    input_->installEventFilter(this);
}

// The two values serve different ends: initial_ is the text put back after a refusal or failure,
// stored_ is what numberSettingSave is given beside the new text. Leaving out storedPiasters sets
// stored_ to 0 rather than keeping the old amount.
void NumberSettingField::setInitial(const QString& initialText, std::int64_t storedPiasters) {
    initial_ = initialText;
    stored_ = storedPiasters;
}

bool NumberSettingField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && isSaveEvent(event)) save();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> NumberSettingField::save() {
    const FieldSave decision = numberSettingSave(input_->text(), money_, stored_);
    // The text is put back before the message appears, and the next test then ends the call
    // without a write.
    if (decision.kind == FieldSaveKind::restoreWithMessage) {
        input_->setText(initial_);
        showErrorSnack(this, numberNotUnderstoodText());
    }
    if (decision.kind != FieldSaveKind::save) co_return;
    QPointer<NumberSettingField> self(this);
    std::function<void()> restore = [self] {
        if (self) self->input_->setText(self->initial_);
    };
    auto saving = saveSettingOrReport(scope_, self, key_, decision.value, restore);
    const bool saved = co_await std::move(saving);
    // Only money fields hold a whole stored amount. A percentage such as "2.5" is not an integer,
    // and toLongLong would turn it into 0.
    if (saved && self && self->money_) self->stored_ = decision.value.toLongLong();
}
