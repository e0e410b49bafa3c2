/*
 * Draws the sign-in screen as two stacked faces and runs the sign-in attempts behind them. A tile
 * tapped on the picker either signs the user in directly or, when the user has a PIN, stores them
 * in selected_ and turns to the PIN pad. A completed entry goes through submitPinSignIn to a
 * coroutine that awaits the current-user provider; a returned message means refusal, no message
 * means success. selected_, error_, submitting_ and entry_ are the shared state, and refreshPad
 * copies them into the pad's widgets, so code that changes them calls it afterwards while the pad
 * is showing.
 */
#include "security/ui/SignInScreen.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/PinPad.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/Users.h"
#include "security/ui/ForgotPin.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

namespace {

QColor accentGreen() {
    return QColor::fromRgb(AppColor::tourAccent);
}

QColor white(double opacity = 1.0) {
    return withOpacity(AppColor::white, opacity);
}

// What the picker shows of a user: a new list with the same users leaves the tiles as they are.
QString pickerSignature(const std::vector<AppUser>& users) {
    // Each user adds one "id:name:role|" piece, so id 3 named Sam with role value 1 gives
    // "3:Sam:1|". List order counts too. A tile that starts showing another field needs that field
    // added here, or its change will not redraw the tiles.
    QString signature;
    for (const AppUser& user : users)
        signature += QString::number(user.id) + QLatin1Char(':') + user.name + QLatin1Char(':') +
                     QString::number(static_cast<int>(user.role)) + QLatin1Char('|');
    return signature;
}

}  // namespace

// The users offered for sign-in, one tile each; the tiles are drawn again only when what they
// show changed.
class SignInPickerView : public ProviderView {
  public:
    SignInPickerView(SignInScreen& screen, AppScope& scope) : screen_(screen), scope_(scope) {
        column()->setSpacing(Space::m);
        watch(&usersListProvider(scope));
        rebuild();
    }

  protected:
    ViewState state() override {
        const auto& users = usersListProvider(scope_).state();
        // The value is tested before the error, so a provider holding both keeps showing the list.
        if (users.hasValue()) return ViewState::data();
        if (users.hasError()) return ViewState::error(users.error());
        return ViewState::loading();
    }

    bool updateData() override {
        // Dereferences the provider's value, so it relies on state() having reported data. True
        // means the tiles already match the list.
        return pickerSignature(*usersListProvider(scope_).state().value()) == signature_;
    }

    void buildLoading(QVBoxLayout* column) override {
        column->addWidget(smallProgressRing(IconSize::xxl, white(), this), 0, Qt::AlignHCenter);
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        auto* box = errorInfoBox(friendlyError(failure), this);
        box->setObjectName(QStringLiteral("signInListError"));
        column->addWidget(box);
    }

    void buildData(QVBoxLayout* column) override {
        const std::vector<AppUser>& users = *usersListProvider(scope_).state().value();
        signature_ = pickerSignature(users);
        int index = 0;
        SignInScreen* screen = &screen_;
        for (const AppUser& user : users) {
            // The lambda copies the user because the loop reference points into the provider's
            // list, which a later load may replace. It holds the screen pointer rather than this
            // view.
            auto* tile = new UserPickTile(user.name, user.role,
                                          [screen, user] { screen->selectSignInUser(user); });
            tile->setProperty("userId", QVariant::fromValue<qlonglong>(user.id));
            column->addWidget(new FadeInItem(index++, tile));
        }
    }

  private:
    SignInScreen& screen_;
    AppScope& scope_;
    QString signature_;
};

SignInScreen::SignInScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("signInScreen"));
    // The callbacks capture this; entry_ is a member of the screen, so they do not outlive it by
    // themselves.
    entry_.onChanged = [this] { refreshPad(); };
    entry_.onComplete = [this](const QString& pin) { submitPinSignIn(pin); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    outer->addWidget(faces_);
    // Insertion order fixes the page numbers used elsewhere: 0 is the picker, 1 is the pad. Both
    // faces must exist before refreshPad runs, since it writes through pointers that buildPadFace
    // sets.
    faces_->addWidget(buildPickerFace());
    faces_->addWidget(buildPadFace());
    refreshPad();
}

QWidget* SignInScreen::buildPickerFace() {
    auto* picker = new DarkPage(Size::darkColumn);
    picker->setObjectName(QStringLiteral("signInPicker"));
    auto* p = picker->column();
    p->addWidget(new AppLogo(IconSize::logoSignIn), 0, Qt::AlignHCenter);
    p->addSpacing(Space::lNudge);
    p->addWidget(darkPageText(QStringLiteral("بيلومار"), TextToken::brandTitle, white()));
    p->addSpacing(Space::s);
    p->addWidget(
        darkPageText(QStringLiteral("مين اللي هيشتغل دلوقتي؟"), TextToken::darkLead, white(0.72)));
    p->addSpacing(Space::xxl);
    p->addWidget(new SignInPickerView(*this, scope_));
    return picker;
}

QWidget* SignInScreen::buildPadFace() {
    auto* pad = new DarkPage(Size::darkColumn);
    pad->setObjectName(QStringLiteral("signInPad"));
    auto* d = pad->column();
    auto* notMe = new QPushButton(QStringLiteral("مش أنا"));
    notMe->setObjectName(QStringLiteral("notMeButton"));
    notMe->setProperty("variant", QStringLiteral("text"));
    notMe->setIcon(glyphIcon(Heading::backArrow, IconSize::l, white()));
    setButtonLook(notMe, ButtonVariant::inkOnly(white()));
    // AlignAbsolute keeps the button on the physical left; without it Qt would mirror AlignLeft to
    // the right in a right-to-left layout.
    d->addWidget(notMe, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    d->addSpacing(Space::s);
    // refreshPad casts this pointer back to IconLabel, so whatever is stored here must be one.
    padAvatar_ = new IconLabel(Glyph::adminPanel, IconSize::dialogMark, accentGreen());
    d->addWidget(padAvatar_, 0, Qt::AlignHCenter);
    d->addSpacing(Space::s);
    padName_ = darkPageText(QString(), TextToken::darkTitle, white(), "padUserName");
    d->addWidget(padName_);
    padRole_ = darkPageText(QString(), TextToken::roleLine, white(0.6), "padUserRole");
    d->addWidget(padRole_);
    d->addSpacing(Space::xlNudge);
    d->addWidget(darkPageText(QStringLiteral("اكتب رقمك السري"), TextToken::padPrompt, white(0.8)));
    d->addSpacing(Space::l);
    dots_ = new PinDots(0, false);
    dots_->setObjectName(QStringLiteral("signInDots"));
    d->addWidget(dots_, 0, Qt::AlignHCenter);
    d->addSpacing(Space::mNudge);
    d->addWidget(buildPadStatusLine());
    forgot_ = new QPushButton(QStringLiteral("نسيت رقمي السري؟"));
    forgot_->setObjectName(QStringLiteral("forgotPinButton"));
    forgot_->setProperty("variant", QStringLiteral("text"));
    setButtonLook(forgot_, ButtonVariant::inkOnly(white(200 / 255.0)));
    d->addWidget(forgot_, 0, Qt::AlignHCenter);
    d->addSpacing(Space::s);
    d->addWidget(pinPadFor(entry_, "signInPinPad"), 0, Qt::AlignHCenter);

    connect(notMe, &QPushButton::clicked, this, [this] { showPicker(); });
    connect(forgot_, &QPushButton::clicked, this, [this] { openForgotPin(); });
    return pad;
}

QWidget* SignInScreen::buildPadStatusLine() {
    auto* statusLine = new QWidget();
    // The height is fixed so that showing or hiding the message and the ring does not move the pad
    // below.
    statusLine->setFixedHeight(ControlHeight::field);
    auto* statusLayout = new QVBoxLayout(statusLine);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    status_ = darkPageText(QString(), TextToken::sheetError, QColor::fromRgb(AppColor::errorOnDark),
                           "signInError");
    statusLayout->addWidget(status_);
    statusRing_ = smallProgressRing(IconSize::m, white(), statusLine);
    statusLayout->addWidget(statusRing_, 0, Qt::AlignCenter);
    return statusLine;
}

void SignInScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

void SignInScreen::showPicker() {
    // With no selected user, submitPinSignIn and openForgotPin return at once. The pad's name and
    // role labels keep their old text until the next selection refreshes them.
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
        static_cast<IconLabel*>(padAvatar_)->setColor(manager ? accentGreen() : white());
    }
    dots_->setState(entry_.count(), error_.has_value());
    status_->setText(error_.value_or(QString()));
    status_->setVisible(error_.has_value());
    // The message takes precedence: the ring shows only while an attempt runs and no error is set.
    statusRing_->setVisible(!error_ && submitting_);
    forgot_->setEnabled(!submitting_);
}

void SignInScreen::selectSignInUser(AppUser user) {
    // Only users with a PIN reach the pad; the others go straight to tapSignIn and the picker
    // stays in view.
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
    // A successful sign-in can lead to this screen being replaced while the coroutine is
    // suspended, so the guarded pointer is checked before the snack is shown.
    QPointer<SignInScreen> self(this);
    std::optional<QString> message;
    try {
        auto attempt = currentUserProvider(scope_).trySignInWithoutPin(std::move(user));
        message = co_await std::move(attempt);
    } catch (...) {
        message = friendlyError(std::current_exception());
    }
    if (message && self) showErrorSnack(self, *message);
}

void SignInScreen::submitPinSignIn(QString pin) {
    if (!selected_ || submitting_) return;
    // Set before runSubmit because a QCoro task starts running at the call. It blocks a second
    // attempt and lets refreshPad disable the forgotten-PIN button.
    submitting_ = true;
    refreshPad();
    runSubmit(std::move(pin));
}

QCoro::Task<void> SignInScreen::runSubmit(QString pin) {
    QPointer<SignInScreen> self(this);
    std::optional<QString> message;
    try {
        // selected_ is dereferenced before the first suspension, so the check in submitPinSignIn
        // still holds here.
        auto attempt = currentUserProvider(scope_).signInWithPin(*selected_, std::move(pin));
        message = co_await std::move(attempt);
    } catch (...) {
        // A database error: the entry empties and the pad stays usable.
        message = friendlyError(std::current_exception());
    }
    // After the await, members are touched only through self, once it is known to be alive.
    if (!self) co_return;
    self->submitting_ = false;
    // Success yields an empty message, which also clears an earlier error; a refusal empties the
    // entry for another try.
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
    // The user may have gone back to the picker while the sheet was open, so selected_ is tested
    // again as well as the screen.
    if (!changed || !self || !self->selected_) co_return;
    std::optional<AppUser> row;
    try {
        // selected_ is a copy taken at the tap. The row is read again so that the next attempt is
        // made with the stored user as it is after the change.
        QFuture<std::optional<AppUser>> reading =
            findUserById(scope->database(), self->selected_->id);
        row = co_await reading;
    } catch (...) {
    }
    // The read is a second suspension, so the screen's life must be checked again. A failed read
    // or a missing row leaves selected_ as it was.
    if (!self) co_return;
    if (row) self->selected_ = std::move(row);
    self->error_.reset();
    self->entry_.clearEntry();
    self->refreshPad();
    showSuccessSnack(self, QStringLiteral("اتغيّر — ادخل برقمك الجديد"));
}
