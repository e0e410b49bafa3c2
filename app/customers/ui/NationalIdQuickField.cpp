/*
 * Lets the national id be typed in place, keeps it to digits, and stores it after checking that no
 * other customer holds it. Each change of the text or of the busy flag ends in refresh, which
 * compares the text with stored_ and shows the save mark, the busy circle or neither. Saving goes
 * through runWriteAction with two callbacks: one looks up and writes, answering with a refusal
 * text or none, and the other takes the saved text as the new stored_.
 */
#include "customers/ui/NationalIdQuickField.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/CustomerPhotos.h"
#include "customers/CustomerWrites.h"
#include "data/AppDatabase.h"
#include "home/DataChanged.h"
#include "kit/Icons.h"
#include "kit/ProgressCircle.h"
#include "kit/ProviderView.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

namespace {

// Tests for the characters 0 to 9 themselves, so digits of other scripts are dropped along with
// letters, spaces and dashes: "29 01-5" becomes "29015".
QString digitsOnly(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

// Stores the number unless another customer holds it (that customer's name is the refusal);
// nothing is written once the field went away during the look-up.
QCoro::Task<std::optional<QString>> saveNationalIdIfFree(AppDatabase& database,
                                                         QPointer<QWidget> field, QString text,
                                                         std::int64_t customerId) {
    auto holder = customerByNationalId(database, text, customerId);
    const std::optional<Customer> other = co_await holder;
    if (other) co_return QStringLiteral("الرقم ده مسجّل على ") + other->name;
    // Tested after the look-up, since the widget can be destroyed during that wait.
    if (!field) co_return std::nullopt;
    // An emptied field is stored as no number at all, not as an empty string.
    auto writing =
        setCustomerNationalId(database, customerId, text.isEmpty() ? OptText() : OptText(text));
    co_await writing;
    co_return std::nullopt;
}

}  // namespace

// A customer without a number starts with an empty stored_, so an untouched empty field does not
// count as changed.
NationalIdQuickField::NationalIdQuickField(AppScope& scope, const Customer& customer,
                                           QWidget* parent)
    : QWidget(parent),
      scope_(&scope),
      customerId_(customer.id),
      stored_(customer.nationalId.value_or(QString())) {
    setObjectName(QStringLiteral("nationalIdQuickField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::sNudge);
    column->addWidget(makeLabel(QStringLiteral("الرقم القومي (لو متاح)"), TextToken::fieldCaption,
                                QColor::fromRgb(AppColor::muted), this,
                                {.name = "nationalIdCaption", .wrap = false}));

    auto* row = new QHBoxLayout();
    row->setSpacing(Space::s);
    row->addWidget(
        new IconLabel(Glyph::badge, IconSize::l, QColor::fromRgb(AppColor::muted), this));
    edit_ = makeTextField({.text = stored_,
                           .hint = QStringLiteral("14 رقم"),
                           .name = "nationalIdEdit",
                           .leftToRight = true},
                          this);
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
    edit_->setFont(appFont(TextToken::fieldText));
    const bool mayEdit = hasPermission(scope, Permission::manageCustomers);
    edit_->setReadOnly(!mayEdit);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString digits = digitsOnly(text);
        if (digits != text) {
            // Taken before setText, which moves the cursor to the end. Pasting "12a3" leaves the
            // cursor at 4; one character is dropped, so it goes to 3 in "123". The lower bound of
            // 0 covers the case where more characters were dropped than stood before the cursor.
            const int cursor = edit_->cursorPosition() - (text.size() - digits.size());
            // Fires textChanged again; that inner call finds digits only, so it goes no further
            // than refresh.
            edit_->setText(digits);
            edit_->setCursorPosition(std::max(0, cursor));
        }
        refresh();
    });
    row->addWidget(edit_, 1);
    // The save mark and the busy circle stand inside the field, at its end.
    auto* end = new QWidget();
    end->setFixedSize(IconSize::xxl, IconSize::xxl);
    auto* endLayout = new QHBoxLayout(end);
    endLayout->setContentsMargins(0, 0, 0, 0);
    save_ = new QToolButton(end);
    save_->setObjectName(QStringLiteral("nationalIdSave"));
    save_->setToolTip(QStringLiteral("احفظ"));
    save_->setIcon(
        glyphIcon(Glyph::checkCircle, IconSize::xxl, QColor::fromRgb(AppColor::successGreen)));
    save_->setIconSize(QSize(IconSize::xxl, IconSize::xxl));
    save_->setAutoRaise(true);
    connect(save_, &QToolButton::clicked, this, [this] { saveNationalId(); });
    endLayout->addWidget(save_);
    spinner_ = new ProgressCircle(rgb(AppColor::darkNavy), IconSize::spinner, end);
    spinner_->setObjectName(QStringLiteral("nationalIdSaving"));
    endLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    setFieldEndWidget(edit_, end);
    column->addLayout(row);
    // Hides both the save mark and the circle at the start, as the text still equals stored_.
    refresh();
}

bool NationalIdQuickField::isChanged() const {
    // Trims as saveNationalId does, so what is compared is what would be stored.
    return edit_->text().trimmed() != stored_;
}

// The two conditions exclude each other, so the mark and the circle never show together, and
// neither shows while the text equals stored_.
void NationalIdQuickField::refresh() {
    save_->setVisible(isChanged() && !saving_);
    spinner_->setVisible(isChanged() && saving_);
}

QCoro::Task<> NationalIdQuickField::saveNationalId() {
    if (!scope_) co_return;
    // The text is taken once, here. If the user types on during the write, stored_ becomes this
    // earlier text and the save mark shows again for the newer one.
    const QString text = edit_->text().trimmed();
    WriteAction action;
    action.scope = scope_;
    action.view = this;
    action.rights = {{Permission::manageCustomers, QString()}};
    action.busy = &saving_;
    // The argument is ignored because refresh reads saving_, the flag handed over through busy.
    action.showBusy = [this](bool) { refresh(); };
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    action.successText = QStringLiteral("الرقم القومي اتحفظ");
    auto writing = runWriteAction(
        std::move(action),
        [this, text] {
            return saveNationalIdIfFree(scope_->database(), QPointer<QWidget>(this), text,
                                        customerId_);
        },
        [this, text] {
            // Must be set before refresh, which would otherwise still find a difference and keep
            // the save mark on screen.
            stored_ = text;
            refresh();
        });
    co_await std::move(writing);
}
