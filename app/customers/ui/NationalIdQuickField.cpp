#include "customers/ui/NationalIdQuickField.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "backup/FriendlyError.h"
#include "customers/CustomerPhotos.h"
#include "customers/CustomerWrites.h"
#include "data/AppDatabase.h"
#include "home/DataChanged.h"
#include "kit/HandoverGate.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "shell/AppScope.h"

namespace {

QString digitsOnly(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

}  // namespace

NationalIdQuickField::NationalIdQuickField(AppScope& scope, const Customer& customer,
                                           QWidget* parent)
    : QWidget(parent),
      scope_(&scope),
      customerId_(customer.id),
      stored_(customer.nationalId.value_or(QString())) {
    setObjectName(QStringLiteral("nationalIdQuickField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("الرقم القومي (لو متاح)"), this);
    caption->setObjectName(QStringLiteral("nationalIdCaption"));
    styleText(caption, TextToken::fieldCaption, QColor::fromRgb(AppColor::muted));
    column->addWidget(caption);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new IconLabel(Glyph::badge, 22, QColor::fromRgb(AppColor::muted), this));
    edit_ = new QLineEdit(stored_, this);
    edit_->setObjectName(QStringLiteral("nationalIdEdit"));
    edit_->setPlaceholderText(QStringLiteral("14 رقم"));
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
    edit_->setLayoutDirection(Qt::LeftToRight);
    edit_->setFont(appFont(TextToken::fieldText));
    const bool mayEdit = hasPermission(scope, Permission::manageCustomers);
    edit_->setReadOnly(!mayEdit);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString digits = digitsOnly(text);
        if (digits != text) {
            const int cursor = edit_->cursorPosition() - (text.size() - digits.size());
            edit_->setText(digits);
            edit_->setCursorPosition(std::max(0, cursor));
        }
        refresh();
    });
    row->addWidget(edit_, 1);
    save_ = new QToolButton(this);
    save_->setObjectName(QStringLiteral("nationalIdSave"));
    save_->setToolTip(QStringLiteral("احفظ"));
    save_->setIcon(glyphIcon(Glyph::checkCircle, 26, QColor::fromRgb(AppColor::successGreen)));
    save_->setIconSize(QSize(26, 26));
    save_->setAutoRaise(true);
    connect(save_, &QToolButton::clicked, this, [this] { saveNationalId(); });
    row->addWidget(save_);
    spinner_ = makeSpinner(this);
    spinner_->setObjectName(QStringLiteral("nationalIdSaving"));
    row->addWidget(spinner_);
    column->addLayout(row);
    refresh();
}

bool NationalIdQuickField::isChanged() const {
    return edit_->text().trimmed() != stored_;
}

void NationalIdQuickField::refresh() {
    save_->setVisible(isChanged() && !saving_);
    spinner_->setVisible(isChanged() && saving_);
}

QCoro::Task<> NationalIdQuickField::saveNationalId() {
    QPointer<NationalIdQuickField> self(this);
    if (saving_ || !scope_ || !hasPermission(*scope_, Permission::manageCustomers)) co_return;
    const QString text = edit_->text().trimmed();
    const bool mayGo = co_await canWriteHere(this);
    if (!mayGo || !self || !scope_) co_return;
    AppScope& scope = *scope_;
    std::function<void()> dataChanged = makeDataChangedCallback(scope);
    saving_ = true;
    refresh();
    try {
        auto holder = customerByNationalId(scope.database(), text, customerId_);
        const std::optional<Customer> other = co_await holder;
        if (!self) co_return;
        if (other) {
            saving_ = false;
            refresh();
            SnackBar::show(this, QStringLiteral("الرقم ده مسجّل على ") + other->name,
                           QColor::fromRgb(AppColor::errorRed));
            co_return;
        }
        auto writing = setCustomerNationalId(scope_->database(), customerId_,
                                             text.isEmpty() ? OptText() : OptText(text));
        co_await writing;
        dataChanged();
        if (!self) co_return;
        stored_ = text;
        saving_ = false;
        refresh();
        SnackBar::show(this, QStringLiteral("الرقم القومي اتحفظ"),
                       QColor::fromRgb(AppColor::successGreen));
    } catch (...) {
        if (!self) co_return;
        saving_ = false;
        refresh();
        SnackBar::show(this,
                       QStringLiteral("مقدرناش نحفظ: ") + errorTextForm(std::current_exception()),
                       QColor::fromRgb(AppColor::errorRed));
    }
}
