/*
 * Runs the replacement of a forgotten PIN as a two-page sheet: page 0 checks the recovery answer,
 * page 1 takes a new PIN twice and stores it. Handlers only change error_, checking_, saving_,
 * firstPin_ and the page index; refresh() derives what both pages show from them. The sheet moves
 * forward only after an accepted answer and closes with true only after the PIN is stored. Both
 * database steps are awaited, so each coroutine holds a QPointer to learn on resuming whether the
 * sheet still exists.
 */
#include "security/ui/ForgotPin.h"

#include "shell/FriendlyError.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "kit/BottomSheet.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/PinPad.h"
#include "kit/TextFields.h"
#include "kit/Theme.h"
#include "security/PinLockout.h"
#include "shell/AppScope.h"

ForgotPinSheet::ForgotPinSheet(AppScope& scope, AppUser user, QWidget* parent)
    : QWidget(parent), scope_(scope), user_(std::move(user)) {
    setObjectName(QStringLiteral("forgotPinSheet"));
    // refresh() uses the widgets built further down without null checks, so the entry must not
    // report a change before both pages exist.
    entry_.onChanged = [this] { refresh(); };
    entry_.onComplete = [this](const QString& pin) { newPinDigit(pin); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Space::xxl, Space::xxl, Space::xxl, Space::xxl);
    steps_ = new QStackedWidget(this);
    outer->addWidget(steps_);

    auto* answerPage = new QWidget();
    auto* a = new QVBoxLayout(answerPage);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(Space::m);
    a->addWidget(
        new IconLabel(Glyph::help, IconSize::dialogMark, QColor::fromRgb(AppColor::tourAccent)), 0,
        Qt::AlignHCenter);
    a->addWidget(darkPageText(QStringLiteral("جاوب على سؤالك عشان تعيّن رقم جديد"),
                              TextToken::sheetHeading, QColor::fromRgb(AppColor::white)));
    a->addWidget(darkPageText(user_.recoveryQuestion.value_or(QString()),
                              TextToken::recoveryQuestion, QColor::fromRgb(AppColor::white),
                              "recoveryQuestion"));
    answer_ = makeTextField({.hint = QStringLiteral("إجابتك"), .name = "recoveryAnswerField"});
    answer_->setMinimumHeight(ControlHeight::button);
    a->addWidget(answer_);
    answerError_ = darkErrorLine("recoveryAnswerError");
    a->addWidget(answerError_);
    check_ = darkSheetButton(QStringLiteral("اتأكد من الإجابة"), "checkAnswerButton");
    a->addWidget(check_);
    steps_->addWidget(answerPage);

    auto* pinPage = new QWidget();
    auto* p = new QVBoxLayout(pinPage);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(Space::m);
    pinTitle_ = darkPageText(QString(), TextToken::sheetHeading, QColor::fromRgb(AppColor::white),
                             "newPinTitle");
    p->addWidget(pinTitle_);
    dots_ = new PinDots(0, false);
    dots_->setObjectName(QStringLiteral("newPinDots"));
    p->addWidget(dots_, 0, Qt::AlignHCenter);
    pinError_ = darkErrorLine("newPinError");
    p->addWidget(pinError_);
    ring_ = smallProgressRing(IconSize::m, QColor::fromRgb(AppColor::white));
    p->addWidget(ring_, 0, Qt::AlignHCenter);
    p->addWidget(pinPadFor(entry_, "newPinPad"), 0, Qt::AlignHCenter);
    // Added second, so this page has index 1 and the answer page index 0; refresh() and
    // checkAnswer() rely on these numbers.
    steps_->addWidget(pinPage);

    connect(check_, &QPushButton::clicked, this, [this] { checkAnswer(); });
    connect(answer_, &QLineEdit::returnPressed, this, [this] { checkAnswer(); });
    // The first refresh hides the empty error lines and the progress ring.
    refresh();
    answer_->setFocus();
}

// error_ is shared by both pages, and the current page index decides which of the two error lines
// shows it.
void ForgotPinSheet::refresh() {
    const bool onPin = steps_->currentIndex() == 1;
    answerError_->setVisible(!onPin && error_.has_value());
    answerError_->setText(error_.value_or(QString()));
    check_->setEnabled(!checking_);
    pinTitle_->setText(firstPin_.isEmpty() ? QStringLiteral("إجابة صح ✓ — اختار رقمك السري الجديد")
                                           : QStringLiteral("اكتبه تاني للتأكيد"));
    dots_->setState(entry_.count(), onPin && error_.has_value());
    pinError_->setVisible(onPin && !saving_ && error_.has_value());
    pinError_->setText(error_.value_or(QString()));
    ring_->setVisible(saving_);
}

QCoro::Task<void> ForgotPinSheet::checkAnswer() {
    // Enter in the answer field gets here even while the button is disabled, so a second check
    // during a running one is stopped here.
    if (checking_ || steps_->currentIndex() != 0) co_return;
    checking_ = true;
    refresh();
    QPointer<ForgotPinSheet> self(this);
    std::optional<QString> refusal;
    try {
        auto verifying = verifyRecoveryAnswer(scope_.database(), user_, answer_->text());
        refusal = co_await std::move(verifying);
    } catch (...) {
        // A failed check is turned into a refusal, so it keeps the user on the answer page just as
        // a wrong answer does.
        refusal = QStringLiteral("حصلت مشكلة: ") + friendlyError(std::current_exception());
    }
    // The sheet may have been closed during the wait; from here on members are reached only
    // through self, after this test.
    if (!self) co_return;
    self->checking_ = false;
    if (refusal) {
        self->error_ = refusal;
    } else {
        self->error_.reset();
        self->steps_->setCurrentIndex(1);
        self->setFocus();
    }
    self->refresh();
}

// Gets a whole PIN each time, not one digit. An empty firstPin_ marks the first round: 1234 is
// kept, then 1234 again is saved, while 1243 sets the error and empties firstPin_, so the next PIN
// counts as a first one.
void ForgotPinSheet::newPinDigit(const QString& pin) {
    if (saving_) return;
    if (firstPin_.isEmpty()) {
        firstPin_ = pin;
        error_.reset();
        entry_.clearEntry();
        return;
    }
    if (pin == firstPin_) {
        saveRecoveryPin(pin);
        return;
    }
    error_ = QStringLiteral("الرقمين مش زي بعض");
    firstPin_.clear();
    entry_.clearEntry();
}

// The PIN is taken by value, because the caller's reference may end while this coroutine is
// suspended.
QCoro::Task<void> ForgotPinSheet::saveRecoveryPin(QString pin) {
    saving_ = true;
    refresh();
    QPointer<ForgotPinSheet> self(this);
    // Copied out of the sheet so that the revision can still be raised when the sheet was closed
    // during the save.
    AppScope* scope = &scope_;
    try {
        QFuture<void> storing = setUserPin(scope->database(), pin, user_);
        co_await storing;
        bumpDataRevision(*scope);
    } catch (...) {
        const QString text = friendlyError(std::current_exception());
        if (!self) co_return;
        self->saving_ = false;
        self->error_ = QStringLiteral("حصلت مشكلة: ") + text;
        // After a failed save both rounds start again, with the error shown on the PIN page.
        self->firstPin_.clear();
        self->entry_.clearEntry();
        self->refresh();
        co_return;
    }
    // saving_ stays true on success, so newPinDigit() ignores further input while the sheet
    // closes.
    if (self) popWithTrue(self);
}

QCoro::Task<bool> showForgotPinSheet(QWidget* context, AppScope& scope, AppUser user) {
    auto* sheet = new ForgotPinSheet(scope, std::move(user));
    auto showing = showDarkBottomSheet<bool>(context, sheet);
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet that ends without a value counts as no new PIN.
    co_return answer.value_or(false);
}
