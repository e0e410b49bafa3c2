#include "security/ui/AccountCard.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "backup/FriendlyError.h"
#include "data/AppDatabase.h"
#include "kit/BottomSheet.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/PinPad.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/PrivacyMode.h"
#include "security/SettingsStore.h"
#include "security/ui/PinSheets.h"
#include "security/ui/SelfSavingField.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"

namespace {

QColor rgb(QRgb c) {
    return QColor::fromRgb(c);
}

QString firstTitle() {
    return QStringLiteral("اختار رقم سري من 4 أرقام");
}

QLabel* whiteLabel(const QString& text, double size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    styleText(label, size, weight, Qt::white);
    return label;
}

}  // namespace

PinPromptSheet::PinPromptSheet(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(QStringLiteral("pinPromptSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    auto* pinPage = new QWidget(pages_);
    auto* col = new QVBoxLayout(pinPage);
    col->setSpacing(16);
    auto* icon = new IconLabel(Glyph::lock, 40, Qt::white, pinPage);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    title_ = whiteLabel(firstTitle(), 22, 800, pinPage);
    title_->setObjectName(QStringLiteral("pinPromptTitle"));
    col->addWidget(title_);
    dots_ = new PinDots(0, false, pinPage);
    col->addWidget(dots_, 0, Qt::AlignHCenter);
    errorLine_ = whiteLabel(QString(), 17, 700, pinPage);
    errorLine_->setObjectName(QStringLiteral("pinPromptError"));
    styleText(errorLine_, 17, 700, QColor(0xff, 0x8a, 0x80));
    col->addWidget(errorLine_);
    auto* pad = new PinPad([this](const QString& d) { addDigit(d); },
                           [this] {
                               entry_.chop(1);
                               refresh();
                           },
                           pinPage);
    pad->setObjectName(QStringLiteral("pinPad"));
    col->addWidget(pad, 0, Qt::AlignHCenter);
    pages_->addWidget(pinPage);

    if (kind == Kind::lockSetup || kind == Kind::questionOnly) {
        auto* qPage = new QWidget(pages_);
        auto* q = new QVBoxLayout(qPage);
        q->setSpacing(12);
        q->addWidget(new IconLabel(0xe887, 40, Qt::white, qPage), 0, Qt::AlignHCenter);
        q->addWidget(whiteLabel(QStringLiteral("سؤال الاسترجاع"), 22, 800, qPage));
        q->addWidget(whiteLabel(QStringLiteral("لو نسيت رقمك يوم، هتجاوب على السؤال ده وتعيّن رقم "
                                               "جديد بنفسك — من غير ما تكلم حد."),
                                16, 400, qPage));
        auto* chips = new QWidget(qPage);
        auto* flow = new FlowLayout(chips, 8, 8);
        question_ = new QLineEdit(qPage);
        for (const QString& s :
             {QStringLiteral("اسم والدتك؟"), QStringLiteral("اسم أول عميل اشترى منك؟"),
              QStringLiteral("أول محل اشتغلت فيه؟"), QStringLiteral("اسم أفضل صاحب ليك؟")}) {
            auto* chip = new QPushButton(s, chips);
            chip->setObjectName(QStringLiteral("questionChip"));
            connect(chip, &QPushButton::clicked, this, [this, s] {
                question_->setText(s);
                questionError_->clear();
            });
            flow->addWidget(chip);
        }
        q->addWidget(chips);
        question_->setObjectName(QStringLiteral("questionInput"));
        question_->setPlaceholderText(QStringLiteral("السؤال — اختار من فوق أو اكتب سؤالك"));
        q->addWidget(question_);
        // The answer is typed hidden; the eye button shows it.
        auto* answerRow = new QHBoxLayout;
        answer_ = new QLineEdit(qPage);
        answer_->setObjectName(QStringLiteral("answerInput"));
        answer_->setPlaceholderText(QStringLiteral("الإجابة — اختار حاجة مش هتنساها"));
        answer_->setEchoMode(QLineEdit::Password);
        showAnswer_ = new QPushButton(glyphIcon(0xe8f4, 22, Qt::white), QString(), qPage);
        showAnswer_->setObjectName(QStringLiteral("showAnswerButton"));
        showAnswer_->setCheckable(true);
        connect(showAnswer_, &QPushButton::toggled, this, [this](bool shown) {
            answer_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            showAnswer_->setIcon(glyphIcon(shown ? 0xe8f5 : 0xe8f4, 22, Qt::white));
        });
        answerRow->addWidget(answer_, 1);
        answerRow->addWidget(showAnswer_);
        q->addLayout(answerRow);
        questionError_ = whiteLabel(QString(), 17, 700, qPage);
        questionError_->setObjectName(QStringLiteral("questionError"));
        styleText(questionError_, 17, 700, QColor(0xff, 0x8a, 0x80));
        q->addWidget(questionError_);
        connect(question_, &QLineEdit::textEdited, questionError_, &QLabel::clear);
        connect(answer_, &QLineEdit::textEdited, questionError_, &QLabel::clear);
        connect(answer_, &QLineEdit::returnPressed, this, [this] { submitQuestion(); });
        auto* submit = new QPushButton(kind == Kind::questionOnly ? QStringLiteral("احفظ السؤال")
                                                                  : QStringLiteral("فعّل القفل"),
                                       qPage);
        submit->setObjectName(QStringLiteral("submitQuestionButton"));
        submit->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; "
                                             "padding: 12px;")
                                  .arg(rgb(AppColor::successGreen).name()));
        connect(submit, &QPushButton::clicked, this, [this] { submitQuestion(); });
        q->addWidget(submit);
        pages_->addWidget(qPage);
        if (kind == Kind::questionOnly) pages_->setCurrentIndex(1);
    }
    refresh();
}

QString PinPromptSheet::title() const {
    return title_->text();
}
QString PinPromptSheet::error() const {
    return onQuestionPage() ? questionError_->text() : errorLine_->text();
}
bool PinPromptSheet::onQuestionPage() const {
    return pages_->currentIndex() == 1;
}

void PinPromptSheet::addDigit(const QString& digit) {
    if (onQuestionPage() || entry_.size() >= 4) return;
    entry_ += digit;
    refresh();
    if (entry_.size() == 4) completed(entry_);
}

void PinPromptSheet::completed(const QString& pin) {
    if (!confirming_) {
        first_ = pin;
        confirming_ = true;
        error_.clear();
    } else if (pin == first_) {
        error_.clear();
        pages_->setCurrentIndex(1);
    } else {
        error_ = QStringLiteral("الرقمين مش زي بعض. جرّب تاني.");
        first_.clear();
        confirming_ = false;
    }
    entry_.clear();
    refresh();
}

void PinPromptSheet::refresh() {
    QString t = firstTitle();
    if (confirming_) t = QStringLiteral("اكتب نفس الرقم تاني");
    title_->setText(t);
    dots_->setState(static_cast<int>(entry_.size()), !error_.isEmpty());
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
}

void PinPromptSheet::submitQuestion() {
    const QString question = question_->text().trimmed();
    const QString answer = answer_->text().trimmed();
    if (question.size() < 3) {
        questionError_->setText(QStringLiteral("اكتب السؤال أو اختار واحد من اللي فوق"));
        return;
    }
    if (answer.size() < 2) {
        questionError_->setText(QStringLiteral("اكتب الإجابة — من غيرها مفيش استرجاع"));
        return;
    }
    popWithValue(this,
                 QStringList{kind_ == Kind::questionOnly ? QString() : first_, question, answer});
}

// The PIN-only prompts are the program's shared PIN sheets.
QCoro::Task<std::optional<QString>> askNewPin(QWidget* context) {
    return showNewPinSheet(context);
}
QCoro::Task<std::optional<QString>> askEmployeePin(QWidget* context) {
    return showEmployeePinSheet(context);
}

QCoro::Task<std::optional<LockSetupAnswer>> askLockSetup(QWidget* context, bool questionOnly) {
    auto* sheet = new PinPromptSheet(questionOnly ? PinPromptSheet::Kind::questionOnly
                                                  : PinPromptSheet::Kind::lockSetup);
    const std::optional<QStringList> got =
        co_await showDarkBottomSheet<QStringList>(context, sheet);
    if (!got || got->size() != 3) co_return std::nullopt;
    co_return LockSetupAnswer{(*got)[0], (*got)[1], (*got)[2]};
}

QCoro::Task<bool> confirmCurrentPin(AppScope& scope, QWidget* contextWidget) {
    QPointer<QWidget> context(contextWidget);
    QPointer<AppScope> guarded(&scope);
    const std::optional<QString> pin = co_await askCurrentPin(context);
    if (!pin || !guarded || !context || !currentUserProvider(*guarded).signedIn()) co_return false;
    const std::optional<QString> refusal =
        co_await currentUserProvider(*guarded).confirmSignedInPin(*pin);
    if (!refusal) co_return true;
    if (context) showErrorSnack(context, *refusal);
    co_return false;
}

QCoro::Task<bool> enableLockConfirmed(AppScope& scope, QWidget* contextWidget) {
    QPointer<QWidget> context(contextWidget);
    QPointer<AppScope> guarded(&scope);
    const AppUser* signedIn = currentUserProvider(scope).user();
    if (!signedIn || !context) co_return false;
    const AppUser user = *signedIn;
    const std::optional<LockSetupAnswer> got = co_await askLockSetup(context, false);
    if (!got || !guarded) co_return false;
    try {
        auto written = setUserPinAndRecoveryAnswer(guarded->database(), got->pin, got->answer,
                                                   got->question, user);
        co_await written;
    } catch (...) {
        // Nothing was written: the PIN and the recovery answer go in together or not at all.
        const QString text = friendlyError(std::current_exception());
        if (context) showErrorSnack(context, text);
        co_return false;
    }
    if (!guarded) co_return false;
    co_await currentUserProvider(*guarded).refreshSignedInUser();
    if (!guarded) co_return false;
    bumpDataRevision(*guarded);
    if (context) showSuccessSnack(context, QStringLiteral("القفل اتفعّل — هتكتب رقمك مع كل دخول"));
    co_return true;
}

// ---------------------------------------------------------------------------------------------

AccountCard::AccountCard(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("accountCard"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&currentUserProvider(scope), &ProviderBase::changed, this, [this] { rebuild(); });
    connect(&privacyModeProvider(scope), &ProviderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

void AccountCard::rebuild() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    const AppUser* signedIn = currentUserProvider(scope_).user();
    if (!signedIn) return;  // an empty box while nobody is signed in
    const AppUser user = *signedIn;
    const bool manager = user.role == UserRole::manager;

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* avatar = new QLabel(body);
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(glyphPixmap(manager ? Glyph::adminPanel : Glyph::person, 28, Qt::white));
    avatar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 26px;").arg(rgb(AppColor::darkNavy).name()));
    header->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(user.name, body);
    name->setObjectName(QStringLiteral("accountName"));
    name->setTextFormat(Qt::PlainText);
    styleText(name, 21, 800, rgb(AppColor::darkNavy));
    auto* role = new QLabel(manager ? QStringLiteral("مدير") : QStringLiteral("موظف"), body);
    role->setObjectName(QStringLiteral("accountRole"));
    styleText(role, 16, 500, rgb(AppColor::muted));
    names->addWidget(name);
    names->addWidget(role);
    header->addLayout(names, 1);
    col->addLayout(header);

    // Privacy.
    const bool privacy = privacyModeProvider(scope_).get();
    auto* privacyRow = new SwitchRow(
        0xe8f5, QStringLiteral("اخفي الأرقام"),
        QStringLiteral("لو حد واقف قدامك، الأرقام بتتقلب نقط."), privacy,
        [this](bool) { flipPrivacyMode(); }, rgb(AppColor::successGreen), body);
    privacyRow->setObjectName(QStringLiteral("privacyRow"));
    privacyRow->setIconFollowsState(true);
    col->addWidget(privacyRow);

    QPointer<AccountCard> self(this);
    if (hasPin(user)) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto* change = new QPushButton(QStringLiteral("غيّر رقمي السري"), body);
        change->setObjectName(QStringLiteral("changePinButton"));
        const bool hasQuestion = hasRecoveryQuestion(user);
        auto* question = new QPushButton(
            hasQuestion ? QStringLiteral("سؤال الاسترجاع") : QStringLiteral("ضيف سؤال استرجاع"),
            body);
        question->setObjectName(QStringLiteral("recoveryQuestionButton"));
        connect(change, &QPushButton::clicked, this, [this] { changePinConfirmed(); });
        connect(question, &QPushButton::clicked, this, [this] { saveRecoveryQuestion(); });
        buttons->addWidget(change);
        buttons->addWidget(question);
        col->addLayout(buttons);
        if (!hasQuestion) {
            auto* warn = new InfoBox(QStringLiteral("مفيش سؤال استرجاع متسجل — لو نسيت رقمك مش "
                                                    "هتقدر ترجّعه بنفسك. ضيف سؤال دلوقتي."),
                                     Glyph::warning, rgb(AppColor::warningAmber),
                                     rgb(AppColor::paleAmber), body);
            warn->setObjectName(QStringLiteral("noQuestionWarning"));
            col->addWidget(warn);
        }
        if (userHasPermission(SignedInUser{user}, Permission::manageSettings)) {
            auto* remove = new QPushButton(QStringLiteral("شيل القفل خالص"), body);
            remove->setObjectName(QStringLiteral("removeLockButton"));
            remove->setFlat(true);
            remove->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; border: none; color: %1; }")
                    .arg(rgb(AppColor::muted).name()));
            connect(remove, &QPushButton::clicked, this, [this] { removeLockConfirmed(); });
            col->addWidget(remove, 0, Qt::AlignLeading);
        } else {
            auto* note = settingsLine(QStringLiteral("شيل القفل بيتعمل من حساب صاحب المحل."), true);
            note->setObjectName(QStringLiteral("removeLockNote"));
            col->addWidget(note);
        }
    } else {
        auto* tile = new TapSurface([self, this] {
            if (self) enableLockConfirmed(scope_, self);
        });
        tile->setObjectName(QStringLiteral("enableLockTile"));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(4, 6, 4, 6);
        row->addWidget(new IconLabel(Glyph::lock, 26, rgb(AppColor::darkNavy), tile));
        auto* texts = new QVBoxLayout;
        auto* t = new QLabel(QStringLiteral("فعّل القفل برقم سري"), tile);
        styleText(t, 18, 700, rgb(AppColor::darkNavy));
        auto* s = new QLabel(
            QStringLiteral("البرنامج بيفتح من غير رقم دلوقتي — القفل بيحمي حساباتك."), tile);
        s->setWordWrap(true);
        styleText(s, 15, 400, rgb(AppColor::muted));
        texts->addWidget(t);
        texts->addWidget(s);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(forwardArrowGlyph(), 24, rgb(AppColor::muted), tile));
        col->addWidget(tile);
    }

    auto* signOut = new QPushButton(glyphIcon(0xe9ba, 22, rgb(AppColor::errorRed)),
                                    QStringLiteral("اقفل الحساب"), body);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setFlat(true);
    signOut->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; "
                       "font-weight: 700; }")
            .arg(rgb(AppColor::errorRed).name()));
    connect(signOut, &QPushButton::clicked, this,
            [this] { currentUserProvider(scope_).signOut(); });
    col->addWidget(signOut, 0, Qt::AlignLeading);

    auto* card = new SectionCard(SectionCard::Options{}, body);
    content_ = card;
    layout_->addWidget(card);
    card->show();
}

QCoro::Task<void> AccountCard::changePinConfirmed() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    // The current PIN first, through the counted check.
    if (!co_await confirmCurrentPin(scope_, self) || !self || !scope) co_return;
    const std::optional<QString> pin = co_await askNewPin(self);
    if (!pin || !scope) co_return;
    const AppUser* user = currentUserProvider(*scope).user();
    if (!user) co_return;
    try {
        auto written = setUserPin(scope->database(), *pin, *user);
        co_await written;
        if (!scope) co_return;
        co_await currentUserProvider(*scope).refreshSignedInUser();
        if (self) showSuccessSnack(self, QStringLiteral("الرقم السري اتغيّر"));
    } catch (...) {
        const QString text = friendlyError(std::current_exception());
        if (self) showErrorSnack(self, text);
    }
}

QCoro::Task<void> AccountCard::saveRecoveryQuestion() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    if (!co_await confirmCurrentPin(scope_, self) || !self || !scope) co_return;
    const std::optional<LockSetupAnswer> got = co_await askLockSetup(self, true);
    if (!got || !scope) co_return;
    const AppUser* user = currentUserProvider(*scope).user();
    if (!user) co_return;
    try {
        auto written = setRecoveryAnswer(scope->database(), got->answer, got->question, *user);
        co_await written;
        if (!scope) co_return;
        co_await currentUserProvider(*scope).refreshSignedInUser();
        if (!scope) co_return;
        bumpDataRevision(*scope);
        if (self) showSuccessSnack(self, QStringLiteral("سؤال الاسترجاع اتسجل"));
    } catch (...) {
        const QString text = friendlyError(std::current_exception());
        if (self) showErrorSnack(self, text);
    }
}

QCoro::Task<void> AccountCard::removeLockConfirmed() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    const std::optional<QString> pin = co_await askCurrentPin(self);
    if (!pin || !self || !scope) co_return;
    // The same counted check as sign-in: a wrong PIN counts toward the lockout.
    const std::optional<QString> refusal = co_await currentUserProvider(*scope).removePinLock(*pin);
    if (!self) co_return;
    if (refusal)
        showErrorSnack(self, *refusal);
    else
        showSuccessSnack(self, QStringLiteral("القفل اتشال — البرنامج هيفتح من غير رقم"));
}

QCoro::Task<void> AccountCard::flipPrivacyMode() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    const bool hiddenNow = privacyModeProvider(scope_).get();
    if (hiddenNow) {
        const bool allowed =
            co_await confirmPinIfProfitLocked(QPointer<QWidget>(self.data()), scope_);
        if (!allowed || !scope) {
            if (self) self->rebuild();  // the switch goes back to the flag
            co_return;
        }
    }
    auto saving = saveSettingOrReport(*scope, self, QString::fromLatin1(SettingKey::privacyMode),
                                      hiddenNow ? QStringLiteral("false") : QStringLiteral("true"));
    const bool saved = co_await std::move(saving);
    if (!saved && self) self->rebuild();
}
