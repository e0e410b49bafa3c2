/*
 * Builds the dark sheets that collect a PIN or the lock setup and hand the typed values to the
 * awaiting caller. Digits arrive through a PinEntry: its onChanged redraws the dots, its
 * onComplete ends the sheet or moves it to the next round. Where a PIN is typed twice, firstPin_
 * keeps the first round for comparison and refresh() derives titles and errors from the state.
 * Each sheet closes through popWithValue, and the type of that value must match the one its show
 * function names: QString for the PIN sheets, LockSetupResult for the setup.
 */
#include "security/ui/PinSheets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/DarkPage.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/PinPad.h"
#include "kit/TextFields.h"
#include "kit/Theme.h"

namespace {

QVBoxLayout* sheetLayout(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(Space::xxl, Space::xxl, Space::xxl, Space::xxl);
    layout->setSpacing(Space::lNudge);
    return layout;
}

// The label is shown as the hint inside the field; there is no separate label widget.
QLineEdit* field(const QString& label, const char* name) {
    QLineEdit* edit = makeTextField({.hint = label, .name = name});
    edit->setMinimumHeight(ControlHeight::button);
    return edit;
}

}  // namespace

CurrentPinSheet::CurrentPinSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("currentPinSheet"));
    auto* layout = sheetLayout(this);
    layout->addWidget(darkPageText(QStringLiteral("اكتب رقمك السري الحالي"),
                                   TextToken::sheetHeading, QColor::fromRgb(AppColor::white)));
    dots_ = new PinDots(0, false);
    layout->addWidget(dots_, 0, Qt::AlignHCenter);
    layout->addWidget(pinPadFor(entry_, "currentPinPad"), 0, Qt::AlignHCenter);
    // The error flag is constantly false, because this sheet doesn't compare the PIN with
    // anything.
    entry_.onChanged = [this] { dots_->setState(entry_.count(), false); };
    // The first complete entry closes the sheet, so a wrong PIN has to be handled by the caller,
    // who can open a new sheet.
    entry_.onComplete = [this](const QString& pin) { popWithValue(this, pin); };
}

// firstTitle is kept as a member because refresh() needs it again when a mismatch leads back to
// the first round.
NewPinSheet::NewPinSheet(QString firstTitle, QWidget* parent)
    : QWidget(parent), firstTitle_(std::move(firstTitle)) {
    setObjectName(QStringLiteral("newPinSheet"));
    auto* layout = sheetLayout(this);
    title_ = darkPageText(QString(), TextToken::sheetHeading, QColor::fromRgb(AppColor::white),
                          "newPinSheetTitle");
    layout->addWidget(title_);
    dots_ = new PinDots(0, false);
    layout->addWidget(dots_, 0, Qt::AlignHCenter);
    errorLine_ = darkErrorLine("newPinSheetError");
    layout->addWidget(errorLine_);
    layout->addWidget(pinPadFor(entry_, "newPinSheetPad"), 0, Qt::AlignHCenter);
    entry_.onChanged = [this] { refresh(); };
    entry_.onComplete = [this](const QString& pin) { digitsDone(pin); };
    // Sets the title, which was created empty, and hides the error line.
    refresh();
}

void NewPinSheet::refresh() {
    title_->setText(firstPin_.isEmpty() ? firstTitle_ : QStringLiteral("اكتبه تاني للتأكيد"));
    dots_->setState(entry_.count(), error_.has_value());
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
}

// An empty firstPin_ means the first round. With 2580 and then 2580 the sheet closes with 2580;
// with 2580 and then 2581 the error is set and firstPin_ emptied. The error then stays while the
// PIN is retyped and goes when the next first round is complete.
void NewPinSheet::digitsDone(const QString& pin) {
    if (firstPin_.isEmpty()) {
        firstPin_ = pin;
        error_.reset();
        entry_.clearEntry();
        return;
    }
    if (pin == firstPin_) {
        popWithValue(this, pin);
        return;
    }
    // The state is changed before the entry is cleared, so a redraw caused by the clearing already
    // sees the error and the first title.
    error_ = QStringLiteral("الرقمين مش زي بعض");
    firstPin_.clear();
    entry_.clearEntry();
}

// For the question alone the sheet starts in the recovery step, so digitsDone() never fills
// firstPin_ and the result carries an empty PIN.
LockSetupSheet::LockSetupSheet(bool questionOnly, QWidget* parent)
    : QWidget(parent),
      questionOnly_(questionOnly),
      step_(questionOnly ? Step::recovery : Step::pin) {
    setObjectName(QStringLiteral("lockSetupSheet"));
    auto* layout = sheetLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    // The order fixes the indexes refresh() uses: 0 for the PIN page, 1 for the recovery page.
    // Both are built even for the question alone, because refresh() writes to the widgets of both
    // without null checks.
    pages_->addWidget(buildPinPage());
    pages_->addWidget(buildRecoveryPage());
    entry_.onChanged = [this] { refresh(); };
    entry_.onComplete = [this](const QString& pin) { digitsDone(pin); };
    refresh();
}

// One page serves both the pin and the confirmPin step; refresh() only changes its title.
QWidget* LockSetupSheet::buildPinPage() {
    auto* pinPage = new QWidget();
    auto* p = new QVBoxLayout(pinPage);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(Space::lNudge);
    p->addWidget(
        new IconLabel(Glyph::lock, IconSize::promptMark, QColor::fromRgb(AppColor::tourAccent)), 0,
        Qt::AlignHCenter);
    pinTitle_ = darkPageText(QString(), TextToken::sheetHeading, QColor::fromRgb(AppColor::white),
                             "lockSetupTitle");
    p->addWidget(pinTitle_);
    dots_ = new PinDots(0, false);
    p->addWidget(dots_, 0, Qt::AlignHCenter);
    pinError_ = darkErrorLine("lockSetupPinError");
    p->addWidget(pinError_);
    p->addWidget(pinPadFor(entry_, "lockSetupPad"), 0, Qt::AlignHCenter);
    return pinPage;
}

QWidget* LockSetupSheet::buildRecoveryPage() {
    auto* recovery = new QWidget();
    auto* r = new QVBoxLayout(recovery);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(Space::m);
    r->addWidget(
        new IconLabel(Glyph::help, IconSize::promptMark, QColor::fromRgb(AppColor::tourAccent)), 0,
        Qt::AlignHCenter);
    r->addWidget(darkPageText(QStringLiteral("سؤال الاسترجاع"), TextToken::sheetHeading,
                              QColor::fromRgb(AppColor::white)));
    r->addWidget(darkPageText(QStringLiteral("لو نسيت رقمك يوم، هتجاوب على السؤال ده وتعيّن رقم "
                                             "جديد بنفسك — من غير ما تكلم حد."),
                              TextToken::darkNote, withOpacity(AppColor::white, 0.7)));
    auto* chips = new QWidget();
    question_ = field(QStringLiteral("السؤال — اختار من فوق أو اكتب سؤالك"), "lockQuestionField");
    answer_ = buildAnswerField();
    fillQuestionChips(chips);
    r->addWidget(chips);
    r->addWidget(question_);
    r->addWidget(answer_);
    recoveryError_ = darkErrorLine("lockSetupRecoveryError");
    r->addWidget(recoveryError_);
    QPushButton* submit =
        darkSheetButton(questionOnly_ ? QStringLiteral("احفظ السؤال") : QStringLiteral("فعّل القفل"),
                        "lockSetupSubmit");
    r->addWidget(submit);

    // Returns early without an error, so ordinary typing doesn't redraw the sheet at each key.
    const auto clearError = [this] {
        if (!error_) return;
        error_.reset();
        refresh();
    };
    // textEdited is emitted for the user's typing but not for setText(), which is why the
    // suggestion chips clear the error themselves.
    connect(question_, &QLineEdit::textEdited, this, clearError);
    connect(answer_, &QLineEdit::textEdited, this, clearError);
    // The local button submit hides the method of the same name, so this-> is needed in both
    // lambdas.
    connect(answer_, &QLineEdit::returnPressed, this, [this] { this->submit(); });
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    return recovery;
}

QLineEdit* LockSetupSheet::buildAnswerField() {
    QLineEdit* answer = field(QStringLiteral("الإجابة — اختار حاجة مش هتنساها"), "lockAnswerField");
    // The answer is a secret: typed hidden, and the eye inside the field shows it.
    answer->setEchoMode(QLineEdit::Password);
    QAction* showAnswer = answer->addAction(
        glyphIcon(Glyph::visibility, IconSize::l, QColor::fromRgb(AppColor::muted)),
        QLineEdit::TrailingPosition);
    showAnswer->setObjectName(QStringLiteral("showAnswerAction"));
    showAnswer->setCheckable(true);
    // The echo mode and the icon both follow the checked state, so they can't drift apart. The
    // icon shows what the next press does: the crossed eye while the answer is readable.
    connect(showAnswer, &QAction::toggled, this, [answer, showAnswer](bool shown) {
        answer->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        showAnswer->setIcon(glyphIcon(shown ? Glyph::visibilityOff : Glyph::visibility, IconSize::l,
                                      QColor::fromRgb(AppColor::muted)));
    });
    return answer;
}

void LockSetupSheet::fillQuestionChips(QWidget* chips) {
    auto* flow = new FlowLayout(chips, Space::s, Space::s);
    for (const QString& suggestion :
         {QStringLiteral("اسم والدتك؟"), QStringLiteral("اسم أول عميل اشترى منك؟"),
          QStringLiteral("أول محل اشتغلت فيه؟"), QStringLiteral("اسم أفضل صاحب ليك؟")}) {
        QPushButton* chip = darkChip(suggestion, "questionChip");
        connect(chip, &QPushButton::clicked, this, [this, suggestion] {
            // Replaces whatever question was typed and leaves the answer as it is; the text can
            // still be edited afterwards.
            question_->setText(suggestion);
            error_.reset();
            refresh();
        });
        flow->addWidget(chip);
    }
}

// Both pages are updated each time. In the recovery step the PIN page still receives the
// confirming title and the error flag, which stay unseen because the other page is current.
void LockSetupSheet::refresh() {
    const bool recovery = step_ == Step::recovery;
    pages_->setCurrentIndex(recovery ? 1 : 0);
    pinTitle_->setText(step_ == Step::pin ? QStringLiteral("اختار رقم سري من 4 أرقام")
                                          : QStringLiteral("اكتب نفس الرقم تاني"));
    dots_->setState(entry_.count(), error_.has_value());
    pinError_->setVisible(!recovery && error_.has_value());
    pinError_->setText(error_.value_or(QString()));
    recoveryError_->setVisible(recovery && error_.has_value());
    recoveryError_->setText(error_.value_or(QString()));
}

// Goes from pin to confirmPin to recovery. With 4712 and then 4712 the question page opens; with
// 4712 and then 4721 the step returns to pin and both rounds are typed again.
void LockSetupSheet::digitsDone(const QString& pin) {
    if (step_ == Step::pin) {
        firstPin_ = pin;
        step_ = Step::confirmPin;
        error_.reset();
        entry_.clearEntry();
        return;
    }
    // Once the recovery step is reached a further PIN is ignored, so the confirmed firstPin_ can't
    // be replaced.
    if (step_ != Step::confirmPin) return;
    if (pin == firstPin_) {
        step_ = Step::recovery;
        error_.reset();
        // This branch doesn't clear the entry, so it redraws explicitly; that brings up the
        // recovery page before its question field gets the focus.
        refresh();
        question_->setFocus();
        return;
    }
    error_ = QStringLiteral("الرقمين مش زي بعض. جرّب تاني.");
    firstPin_.clear();
    step_ = Step::pin;
    entry_.clearEntry();
}

// Lengths are checked after trimming, so a question of two letters with spaces around them is
// still refused. The question is checked first: if both are too short, only its message appears.
// The PIN isn't checked here, since it is empty by design for the question alone.
void LockSetupSheet::submit() {
    const QString question = question_->text().trimmed();
    const QString answer = answer_->text().trimmed();
    if (question.size() < 3)
        error_ = QStringLiteral("اكتب السؤال أو اختار واحد من اللي فوق");
    else if (answer.size() < 2)
        error_ = QStringLiteral("اكتب الإجابة — من غيرها مفيش استرجاع");
    else {
        // The struct travels inside a QVariant, which is why the header declares it as a metatype.
        // The trimmed texts are handed back, not the raw ones.
        popWithValue(this, QVariant::fromValue(LockSetupResult{firstPin_, question, answer}));
        return;
    }
    refresh();
}

namespace {

QCoro::Task<std::optional<QString>> showPinSheet(QWidget* context, QWidget* sheet) {
    // QString must match what the PIN sheets pass to popWithValue. The optional is handed on as it
    // is, so the caller can tell a sheet closed without a PIN.
    auto showing = showDarkBottomSheet<QString>(context, sheet);
    co_return co_await std::move(showing);
}

}  // namespace

QCoro::Task<std::optional<QString>> showCurrentPinSheet(QWidget* context) {
    return showPinSheet(context, new CurrentPinSheet());
}

QCoro::Task<std::optional<QString>> showNewPinSheet(QWidget* context) {
    return showPinSheet(context, new NewPinSheet(QStringLiteral("اكتب الرقم السري الجديد")));
}

QCoro::Task<std::optional<QString>> showEmployeePinSheet(QWidget* context) {
    // The same sheet as for one's own new PIN; only the first title differs.
    return showPinSheet(context, new NewPinSheet(QStringLiteral("اكتب رقم سري من 4 أرقام")));
}

QCoro::Task<std::optional<LockSetupResult>> showLockSetupSheet(QWidget* context,
                                                               bool questionOnly) {
    // The type named here must be the one submit() wraps in its QVariant.
    auto showing = showDarkBottomSheet<LockSetupResult>(context, new LockSetupSheet(questionOnly));
    co_return co_await std::move(showing);
}
