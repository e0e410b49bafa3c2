/*
 * Builds the page that creates or changes one employee and keeps the draft in memory until the
 * save button is pressed. The name field, the PIN sheet and the permission switches each change
 * one part of the draft and then go through refresh(), which derives the PIN text, the warning and
 * the save button from it. Saving hands the whole draft to a single write action, and the page
 * pops itself when that write has gone through.
 */
#include "security/ui/EmployeeEditor.h"

#include "shell/FriendlyError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "security/Users.h"
#include "security/ui/AccountCard.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"

// set_ is built from row_, not from the moved-out parameter, so row_ has to stay declared before
// set_ in the class. The widget pointers hold no value until both cards and save_ exist, so
// refresh() must not run before the end of this constructor.
EmployeeEditor::EmployeeEditor(AppScope& scope, std::optional<AppUser> row, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      row_(std::move(row)),
      set_(row_ ? PermissionSet(row_->permissions) : newEmployeePermissions()) {
    setObjectName(QStringLiteral("employeeEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(row_ ? row_->name : QStringLiteral("موظف جديد")));
    const ScrollingColumn page = buildScrollingColumn(Space::lNudge, Size::columnMaxWidth, this);
    QVBoxLayout* col = page.column;
    QWidget* list = col->parentWidget();
    col->addWidget(buildDetailsCard());
    col->addWidget(buildPermissionsCard());

    save_ = new QPushButton(glyphIcon(Glyph::check, IconSize::l, rgb(AppColor::white)),
                            row_ ? QStringLiteral("احفظ التعديلات") : QStringLiteral("ضيف الموظف"),
                            list);
    save_->setObjectName(QStringLiteral("employeeSaveButton"));
    save_->setMinimumHeight(ControlHeight::large);
    col->addWidget(save_);
    col->addStretch(1);
    outer->addWidget(page.scroll, 1);

    // The name was filled in before this connection exists, so that first text triggers nothing;
    // the direct refresh() below sets the starting state.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveEmployee(); });
    refresh();
}

QWidget* EmployeeEditor::buildDetailsCard() {
    auto* details = new QWidget;
    auto* d = new QVBoxLayout(details);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(Space::m);
    d->addWidget(makeLabel(QStringLiteral("اسم الموظف"), TextToken::fieldCaption,
                           rgb(AppColor::muted), details, {.wrap = false}));
    name_ = makeTextField({.text = row_ ? row_->name : QString(), .name = "employeeNameInput"},
                          details);
    name_->setFont(appFont(TextToken::fieldText));
    d->addWidget(name_);
    auto* pinTile = new TapSurface([this] { pickEmployeePin(); }, details);
    pinTile->setObjectName(QStringLiteral("employeePinTile"));
    auto* pinRow = new QHBoxLayout(pinTile);
    pinRow->setContentsMargins(Space::xs, Space::s, Space::xs, Space::s);
    pinRow->addWidget(new IconLabel(Glyph::key, IconSize::xxl, rgb(AppColor::darkNavy), pinTile));
    // Left empty here because refresh() picks the wording from row_ and newPin_.
    pinTileText_ = makeLabel(QString(), TextToken::switchRowTitle, rgb(AppColor::darkNavy), pinTile,
                             {.name = "employeePinText", .wrap = false});
    pinRow->addWidget(pinTileText_, 1);
    pinRow->addWidget(new IconLabel(Heading::forward, IconSize::xl, rgb(AppColor::muted), pinTile));
    d->addWidget(pinTile);
    pinWarning_ =
        notice(QStringLiteral("لازم تحدد رقم سري عشان يقدر يدخل."), NoticeKind::warning, details);
    pinWarning_->setObjectName(QStringLiteral("employeePinWarning"));
    d->addWidget(pinWarning_);
    return new SectionCard(
        SectionCard::Options{.title = QStringLiteral("بياناته"), .icon = Glyph::person}, details);
}

QWidget* EmployeeEditor::buildPermissionsCard() {
    auto* perms = new QWidget;
    switches_ = new QVBoxLayout(perms);
    switches_->setContentsMargins(0, 0, 0, 0);
    switches_->setSpacing(Space::sNudge);
    switches_->addWidget(makeLabel(QStringLiteral("شيل أي حاجة مش محتاجها. الأقل دايمًا أأمن."),
                                   TextToken::settingsLine, rgb(AppColor::muted)));
    // The cast needs the Permission values to run without gaps from 0 to permissionKinds - 1; a
    // gap would produce a switch for a value that does not exist.
    for (int i = 0; i < permissionKinds; ++i) {
        const auto permission = static_cast<Permission>(i);
        const bool sensitive = isSensitivePermission(permission);
        // Only the switch says whether the right is granted; a sensitive one carries a warning
        // after its title.
        auto* row = new SwitchRow(
            0, permissionLabel(permission), permissionDescription(permission),
            containsPermission(set_, permission),
            [this, permission](bool on) {
                // Only the working copy changes here. The stored permissions stay as they are
                // until the save, so leaving the page drops the toggles.
                set_ = togglePermission(set_, permission, on);
                refresh();
            },
            rgb(sensitive ? AppColor::warningAmber : AppColor::successGreen), perms);
        row->setObjectName(QStringLiteral("permission_") + enumValueName(permission));
        if (sensitive) row->setTitleMark(Glyph::warning, rgb(AppColor::warningAmber));
        switches_->addWidget(row);
    }
    return new SectionCard(
        SectionCard::Options{.title = QStringLiteral("هو يقدر يعمل إيه؟"), .icon = Glyph::lock},
        perms);
}

// Takes the name as typed, while saveEmployee() trims it before writing.
bool EmployeeEditor::canSave() const {
    return canSaveEmployee(name_->text(), isNewEmployee(), newPin_.has_value());
}

void EmployeeEditor::setNewPin(const QString& pin) {
    newPin_ = pin;
    refresh();
}

void EmployeeEditor::refresh() {
    pinTileText_->setText(newPin_ ? QStringLiteral("الرقم السري اتحدد ✓")
                          : row_  ? QStringLiteral("غيّر رقمه السري")
                                  : QStringLiteral("حدد رقمه السري"));
    pinWarning_->setVisible(isNewEmployee() && !newPin_);
    // While a save runs, active is false and the button is disabled, which blocks a second click.
    // The look still gets true through saving_, so the button keeps its active style beside the
    // "بيحفظ..." text.
    const bool active = canSave() && !saving_;
    save_->setEnabled(active);
    save_->setText(saving_ ? QStringLiteral("بيحفظ...")
                   : row_  ? QStringLiteral("احفظ التعديلات")
                           : QStringLiteral("ضيف الموظف"));
    setButtonLook(save_, ButtonVariant::editorSave(active || saving_));
}

QCoro::Task<void> EmployeeEditor::pickEmployeePin() {
    QPointer<EmployeeEditor> self(this);
    const std::optional<QString> pin = co_await askEmployeePin(this);
    // The page may be destroyed while the sheet is open, so self is checked before use. A
    // dismissed sheet gives no PIN and leaves an earlier choice in place.
    if (pin && self) self->setNewPin(*pin);
}

QCoro::Task<void> EmployeeEditor::saveEmployee() {
    // Asked again because this method is public and can be called without the button.
    if (!canSave()) co_return;
    // The callback ignores its bool because refresh() reads saving_ itself.
    auto writing = runWriteAction(
        userWrite(scope_, this, &saving_, &saved_, [this](bool) { refresh(); }),
        [this] {
            // The leading :: is required: inside the class the plain name finds this member
            // instead of the free function. An empty row_ stands for a new employee, and an empty
            // newPin_ means that no PIN was picked on this page.
            return ::saveEmployee(scope_, currentUserProvider(scope_).value(), row_,
                                  name_->text().trimmed(), set_, newPin_);
        },
        [this] {
            Navigator* nav = Navigator::of(this);
            // Pops only while this page is on top; otherwise pop() would close whichever page lies
            // above it.
            if (nav && nav->topPage() == this) nav->pop();
        });
    co_await std::move(writing);
}
