#include "security/ui/SignInScreen.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "backup/FriendlyError.h"
#include "data/AppDatabase.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/PinPad.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/Users.h"
#include "security/ui/ForgotPin.h"
#include "shell/AppScope.h"

namespace {

QColor accentGreen() {
    return QColor::fromRgb(AppColor::tourAccent);
}

}  // namespace

SignInScreen::SignInScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("signInScreen"));
    entry_.onChanged = [this] { refreshPad(); };
    entry_.onComplete = [this](const QString& pin) { submitPinSignIn(pin); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    outer->addWidget(faces_);

    // Picker face.
    auto* picker = new DarkPage(440);
    picker->setObjectName(QStringLiteral("signInPicker"));
    auto* p = picker->column();
    p->addWidget(new AppLogo(78), 0, Qt::AlignHCenter);
    p->addSpacing(14);
    p->addWidget(darkPageText(QStringLiteral("بيلومار"), 32, 800, Qt::white));
    p->addSpacing(8);
    p->addWidget(darkPageText(QStringLiteral("مين اللي هيشتغل دلوقتي؟"), 19, 400,
                              withOpacity(AppColor::white, 0.72)));
    p->addSpacing(24);
    pickerHolder_ = new QWidget();
    pickerList_ = new QVBoxLayout(pickerHolder_);
    pickerList_->setContentsMargins(0, 0, 0, 0);
    pickerList_->setSpacing(12);
    p->addWidget(pickerHolder_);
    faces_->addWidget(picker);

    // PIN pad face.
    auto* pad = new DarkPage(440);
    pad->setObjectName(QStringLiteral("signInPad"));
    auto* d = pad->column();
    auto* notMe = new QPushButton(QStringLiteral("مش أنا"));
    notMe->setObjectName(QStringLiteral("notMeButton"));
    notMe->setProperty("variant", QStringLiteral("text"));
    notMe->setIcon(glyphIcon(Glyph::arrowForward, 22, Qt::white));
    notMe->setStyleSheet(QStringLiteral("color: white;"));
    d->addWidget(notMe, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    d->addSpacing(8);
    padAvatar_ = new IconLabel(Glyph::adminPanel, 44, accentGreen());
    d->addWidget(padAvatar_, 0, Qt::AlignHCenter);
    d->addSpacing(8);
    padName_ = darkPageText(QString(), 26, 800, Qt::white, "padUserName");
    d->addWidget(padName_);
    padRole_ = darkPageText(QString(), 16, 500, withOpacity(AppColor::white, 0.6), "padUserRole");
    d->addWidget(padRole_);
    d->addSpacing(18);
    d->addWidget(darkPageText(QStringLiteral("اكتب رقمك السري"), 19, 500,
                              withOpacity(AppColor::white, 0.8)));
    d->addSpacing(16);
    dots_ = new PinDots(0, false);
    dots_->setObjectName(QStringLiteral("signInDots"));
    d->addWidget(dots_, 0, Qt::AlignHCenter);
    d->addSpacing(10);
    auto* statusLine = new QWidget();
    statusLine->setFixedHeight(48);
    auto* statusLayout = new QVBoxLayout(statusLine);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    status_ = darkPageText(QString(), 16, 700, QColor(0xff, 0x8a, 0x80), "signInError");
    statusLayout->addWidget(status_);
    statusRing_ = smallProgressRing(20, Qt::white, statusLine);
    statusLayout->addWidget(statusRing_, 0, Qt::AlignCenter);
    d->addWidget(statusLine);
    forgot_ = new QPushButton(QStringLiteral("نسيت رقمي السري؟"));
    forgot_->setObjectName(QStringLiteral("forgotPinButton"));
    forgot_->setProperty("variant", QStringLiteral("text"));
    forgot_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    d->addWidget(forgot_, 0, Qt::AlignHCenter);
    d->addSpacing(8);
    auto* keys = new PinPad([this](const QString& digit) { entry_.addDigit(digit); },
                            [this] { entry_.removeLastDigit(); });
    keys->setObjectName(QStringLiteral("signInPinPad"));
    keys->setMinimumWidth(320);
    d->addWidget(keys, 0, Qt::AlignHCenter);
    faces_->addWidget(pad);

    connect(notMe, &QPushButton::clicked, this, [this] { showPicker(); });
    connect(forgot_, &QPushButton::clicked, this, [this] { openForgotPin(); });
    connect(&usersListProvider(scope), &ProviderBase::changed, this, [this] { rebuildPicker(); });
    rebuildPicker();
    refreshPad();
}

void SignInScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

void SignInScreen::rebuildPicker() {
    const auto& state = usersListProvider(scope_).state();
    // The list is drawn again only when what it shows changed.
    QString signature;
    if (state.hasValue()) {
        for (const AppUser& user : *state.value())
            signature += QString::number(user.id) + QLatin1Char(':') + user.name +
                         QLatin1Char(':') + QString::number(static_cast<int>(user.role)) +
                         QLatin1Char('|');
    } else {
        signature = state.hasError() ? QStringLiteral("!error") : QStringLiteral("!loading");
    }
    if (signature == pickerSignature_) return;
    pickerSignature_ = signature;
    delete pickerContent_;
    pickerContent_ = new QWidget(pickerHolder_);
    auto* list = new QVBoxLayout(pickerContent_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    pickerList_->addWidget(pickerContent_);
    if (!state.hasValue()) {
        if (state.hasError()) {
            auto* box = errorInfoBox(friendlyError(state.error()));
            box->setObjectName(QStringLiteral("signInListError"));
            list->addWidget(box);
        } else {
            list->addWidget(smallProgressRing(26, Qt::white), 0, Qt::AlignHCenter);
        }
        return;
    }
    int index = 0;
    for (const AppUser& user : *state.value()) {
        auto* tile =
            new UserPickTile(user.name, user.role, [this, user] { selectSignInUser(user); });
        tile->setProperty("userId", QVariant::fromValue<qlonglong>(user.id));
        list->addWidget(new FadeInItem(index++, tile));
    }
}

void SignInScreen::showPicker() {
    selected_.reset();
    error_.reset();
    entry_.clearEntry();
    faces_->setCurrentIndex(0);
}

void SignInScreen::refreshPad() {
    if (selected_) {
        const bool manager = selected_->role == UserRole::manager;
        padName_->setText(selected_->name);
        padRole_->setText(manager ? QStringLiteral("مدير") : QStringLiteral("موظف"));
        static_cast<IconLabel*>(padAvatar_)->setGlyph(manager ? Glyph::adminPanel : Glyph::person);
        static_cast<IconLabel*>(padAvatar_)->setColor(manager ? accentGreen() : QColor(Qt::white));
    }
    dots_->setState(entry_.count(), error_.has_value());
    status_->setText(error_.value_or(QString()));
    status_->setVisible(error_.has_value());
    statusRing_->setVisible(!error_ && submitting_);
    forgot_->setEnabled(!submitting_);
}

void SignInScreen::selectSignInUser(AppUser user) {
    if (hasPin(user)) {
        selected_ = std::move(user);
        error_.reset();
        entry_.clearEntry();
        faces_->setCurrentIndex(1);
        refreshPad();
        return;
    }
    tapSignIn(std::move(user));
}

QCoro::Task<void> SignInScreen::tapSignIn(AppUser user) {
    QPointer<SignInScreen> self(this);
    std::optional<QString> message;
    try {
        auto attempt = currentUserProvider(scope_).trySignInWithoutPin(std::move(user));
        message = co_await std::move(attempt);
    } catch (...) {
        message = friendlyError(std::current_exception());
    }
    if (message && self) SnackBar::show(self, *message, QColor::fromRgb(AppColor::errorRed));
}

void SignInScreen::submitPinSignIn(QString pin) {
    if (!selected_ || submitting_) return;
    submitting_ = true;
    refreshPad();
    runSubmit(std::move(pin));
}

QCoro::Task<void> SignInScreen::runSubmit(QString pin) {
    QPointer<SignInScreen> self(this);
    std::optional<QString> message;
    try {
        auto attempt = currentUserProvider(scope_).signInWithPin(*selected_, std::move(pin));
        message = co_await std::move(attempt);
    } catch (...) {
        // A database error: the entry empties and the pad stays usable.
        message = friendlyError(std::current_exception());
    }
    if (!self) co_return;
    self->submitting_ = false;
    self->error_ = message;
    if (message) self->entry_.clearEntry();
    self->refreshPad();
}

void SignInScreen::openForgotPin() {
    if (!selected_ || submitting_) return;
    runForgotPin();
}

QCoro::Task<void> SignInScreen::runForgotPin() {
    QPointer<SignInScreen> self(this);
    AppScope* scope = &scope_;
    auto sheet = showForgotPinSheet(this, scope_, *selected_);
    const bool changed = co_await std::move(sheet);
    if (!changed || !self || !self->selected_) co_return;
    std::optional<AppUser> row;
    try {
        QFuture<std::optional<AppUser>> reading =
            findUserById(scope->database(), self->selected_->id);
        row = co_await reading;
    } catch (...) {
    }
    if (!self) co_return;
    if (row) self->selected_ = std::move(row);
    self->error_.reset();
    self->entry_.clearEntry();
    self->refreshPad();
    SnackBar::show(self, QStringLiteral("اتغيّر — ادخل برقمك الجديد"),
                   QColor::fromRgb(AppColor::successGreen));
}
