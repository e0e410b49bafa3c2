/*
 * Leads the first user either to a restore or to typing a name that becomes the manager account.
 * The two steps sit in one stack, and showNameStep moves between them. What the name step shows is
 * derived in refresh from busy_, error_ and the typed text, so code that changes one of these has
 * to be followed by a refresh. Submitting hands pointers to busy_ and committed_ to the write
 * action, which reports back through showBusy and describeError.
 */
#include "shell/ui/OwnerSetupScreen.h"

#include "shell/FriendlyError.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "home/StartupProviders.h"
#include "kit/Actions.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "shell/AppScope.h"

// Both steps are built before any signal is connected, because back_, name_, submit_, errorHolder_
// and busyRing_ have no value until buildNameStep has run. The order of the two addWidget calls on
// the stack also matters: it gives the choice step index 0 and the name step index 1, which
// showNameStep relies on.
OwnerSetupScreen::OwnerSetupScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("ownerSetupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    steps_ = new QStackedWidget(this);
    outer->addWidget(steps_);
    steps_->addWidget(buildChoiceStep());
    steps_->addWidget(buildNameStep());

    connect(back_, &QPushButton::clicked, this, [this] { showNameStep(false); });
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        // Return in the field does not pass through the button, so the button's enabled state is
        // checked here to keep out a short name or a second submission while busy.
        if (submit_->isEnabled()) submitOwnerAccount();
    });
    connect(submit_, &QPushButton::clicked, this, [this] { submitOwnerAccount(); });
    refresh();
}

QWidget* OwnerSetupScreen::buildChoiceStep() {
    auto* choice = new DarkPage(Size::darkColumn);
    choice->setObjectName(QStringLiteral("ownerChoiceStep"));
    auto* c = choice->column();
    c->addWidget(new AppLogo(IconSize::logo), 0, Qt::AlignHCenter);
    c->addSpacing(Space::xxlNudge);
    c->addWidget(darkPageText(QStringLiteral("أهلًا بيك في بيلومار"), TextToken::welcomeTitle,
                              QColor::fromRgb(AppColor::white)));
    c->addSpacing(Space::s);
    c->addWidget(darkPageText(QStringLiteral("نبدأ منين؟"), TextToken::darkLead,
                              withOpacity(AppColor::white, 0.72)));
    c->addSpacing(Space::xxxlNudge);
    auto* fresh = new DarkOptionCard(
        Glyph::store, QStringLiteral("محل جديد"), QStringLiteral("هنكتب اسمك ونبدأ شغل على طول"),
        [this] { showNameStep(true); }, DarkOptionCard::Variant::welcomeChoice);
    fresh->setObjectName(QStringLiteral("newShopCard"));
    c->addWidget(fresh);
    c->addSpacing(Space::lNudge);
    auto* restore = new DarkOptionCard(
        Glyph::settingsBackupRestore, QStringLiteral("كنت شغال قبل كده"),
        QStringLiteral("رجّع بياناتك من نسخة احتياطية — درايف أو ملف"),
        [this] { openRestore(scope_, this); }, DarkOptionCard::Variant::welcomeChoice);
    restore->setObjectName(QStringLiteral("restoreCard"));
    c->addWidget(restore);
    return choice;
}

QWidget* OwnerSetupScreen::buildNameStep() {
    auto* nameStep = new DarkPage(Size::darkColumn);
    nameStep->setObjectName(QStringLiteral("ownerNameStep"));
    auto* n = nameStep->column();
    back_ = new QPushButton(QStringLiteral("رجوع"));
    back_->setObjectName(QStringLiteral("ownerBackButton"));
    back_->setProperty("variant", QStringLiteral("text"));
    back_->setIcon(glyphIcon(Heading::backArrow, IconSize::l, withOpacity(AppColor::white, 0.7)));
    setButtonLook(back_, ButtonVariant::inkOnly(withOpacity(AppColor::white, 0.7)));
    n->addWidget(back_, 0, Qt::AlignLeading);
    n->addSpacing(Space::m);
    n->addWidget(new AppLogo(IconSize::logoSmall), 0, Qt::AlignHCenter);
    n->addSpacing(Space::xlNudge);
    n->addWidget(darkPageText(QStringLiteral("اكتب اسمك ويلا نشتغل"), TextToken::darkTitle,
                              QColor::fromRgb(AppColor::white)));
    n->addSpacing(Space::mNudge);
    n->addWidget(darkPageText(
        QStringLiteral("الحساب ده هيبقى حساب المدير — عنده كل الصلاحيات،\nومنه بتضيف موظفينك "
                       "وتحدّد كل واحد يعمل إيه."),
        TextToken::darkBody, withOpacity(AppColor::white, 0.72)));
    n->addSpacing(Space::xxl);
    n->addWidget(makeLabel(QStringLiteral("اسمك"), TextToken::darkFieldLabel,
                           QColor::fromRgb(AppColor::white), nullptr, {.wrap = false}));
    n->addSpacing(Space::s);
    name_ = makeTextField(
        {.hint = QStringLiteral("مثال: ") + QStringLiteral("محمد"), .name = "ownerNameField"});
    name_->addAction(glyphIcon(Glyph::person, IconSize::l, QColor::fromRgb(AppColor::muted)),
                     QLineEdit::LeadingPosition);
    name_->setMinimumHeight(ControlHeight::large);
    name_->setFont(appFont(TextToken::darkField));
    n->addWidget(name_);
    n->addSpacing(Space::m);
    n->addWidget(makeLabel(QStringLiteral("من غير أرقام سرية ولا تعقيد — ولو حبيت تقفل البرنامج "
                                          "برقم سري بعدين، من الإعدادات في أي وقت."),
                           TextToken::darkNote, withOpacity(AppColor::white, 0.6)));
    n->addSpacing(Space::l);
    // The bottom margin belongs to the holder rather than to the column, so the gap above the
    // submit button disappears together with the error when refresh hides the holder.
    errorHolder_ = new QWidget();
    errorHolder_->setLayout(new QVBoxLayout());
    errorHolder_->layout()->setContentsMargins(0, 0, 0, Space::m);
    n->addWidget(errorHolder_);
    n->addWidget(buildSubmitButton());
    return nameStep;
}

QPushButton* OwnerSetupScreen::buildSubmitButton() {
    submit_ = new QPushButton(QStringLiteral("يلا نبدأ"));
    submit_->setObjectName(QStringLiteral("ownerSubmitButton"));
    submit_->setMinimumHeight(ControlHeight::darkSubmit);
    submit_->setIcon(
        glyphIcon(Glyph::rocketLaunch, IconSize::xl, QColor::fromRgb(AppColor::white)));
    submit_->setFont(appFont(TextToken::darkButton));
    setButtonLook(submit_, ButtonVariant::darkSubmit());
    // A layout on the button itself keeps the ring centred over it. refresh blanks the button's
    // text and icon while the ring is visible, so they never overlap.
    auto* submitLayout = new QHBoxLayout(submit_);
    busyRing_ = smallProgressRing(IconSize::xxl, QColor::fromRgb(AppColor::white), submit_);
    submitLayout->addWidget(busyRing_, 0, Qt::AlignCenter);
    busyRing_->hide();
    return submit_;
}

// Going back drops the last error but keeps the typed name, so returning to the name step shows
// the name without the old message. The closing refresh applies the cleared error to the holder.
void OwnerSetupScreen::showNameStep(bool show) {
    if (!show) error_.clear();
    steps_->setCurrentIndex(show ? 1 : 0);
    if (show) name_->setFocus();
    refresh();
}

void OwnerSetupScreen::refresh() {
    // Outer spaces do not count towards the two characters needed: " a " trims to length 1 and
    // leaves the button disabled, while "Ali" has 3 and enables it.
    submit_->setEnabled(!busy_ && name_->text().trimmed().size() >= 2);
    // While the account is being written the user cannot step back to the choice page and start a
    // restore from there.
    back_->setEnabled(!busy_);
    submit_->setText(busy_ ? QString() : QStringLiteral("يلا نبدأ"));
    submit_->setIcon(
        busy_ ? QIcon()
              : glyphIcon(Glyph::rocketLaunch, IconSize::xl, QColor::fromRgb(AppColor::white)));
    busyRing_->setVisible(busy_);
    // takeAt gives up the layout item but leaves its widget a child of the holder, so both are
    // deleted here; otherwise old boxes would pile up. The box is remade on each refresh,
    // including one per change of the name, and so typing leaves the error visible.
    while (QLayoutItem* item = errorHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    errorHolder_->setVisible(!error_.isEmpty());
    if (!error_.isEmpty()) {
        auto* box = notice(error_, NoticeKind::error);
        box->setObjectName(QStringLiteral("ownerErrorBox"));
        errorHolder_->layout()->addWidget(box);
    }
}

namespace {

// The owner's account, then one raise of the data revision.
QCoro::Task<std::int64_t> createOwnerAccount(AppScope* scope, QString name) {
    // The scope may be destroyed while the insert is awaited, so it is tested again through this
    // pointer before its revision is raised.
    QPointer<AppScope> guarded(scope);
    auto creating = createManagerUser(*scope, name);
    const std::int64_t id = co_await std::move(creating);
    // A failed insert throws out of the co_await above, so the revision is raised only after an
    // account exists.
    if (guarded) bumpDataRevision(*guarded);
    co_return id;
}

}  // namespace

void OwnerSetupScreen::submitOwnerAccount() {
    // Nobody is signed in yet: no rights and no hand-over question. A failed insert shows the
    // friendly sentence in the error box and the red snack bar, and lets the user try again;
    // after one that went through, busy stays: the root gate leaves this screen.
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.askHandOver = false;
    // The new account raises the data revision itself (only that: no reminder or backup run).
    action.raisesDataRevision = false;
    action.busy = &busy_;
    action.committed = &committed_;
    // The callbacks may run after this screen has gone, so they reach it through a guarded pointer
    // instead of this.
    QPointer<OwnerSetupScreen> self(this);
    action.showBusy = [self](bool) {
        if (self) self->refresh();
    };
    action.describeError = [self](const std::exception_ptr& failure) {
        // The text is made before the screen is checked, so the action gets its sentence even when
        // the screen no longer exists. Only the copy in error_ carries the prefix; the returned
        // one is bare.
        const QString text = friendlyError(failure);
        if (self) self->error_ = QStringLiteral("حصلت مشكلة: ") + text;
        return text;
    };
    // The trimmed name is copied when the action is started, so later edits in the field do not
    // change the account being created.
    runWriteAction(std::move(action), [scope = &scope_, name = name_->text().trimmed()] {
        return createOwnerAccount(scope, name);
    });
}
