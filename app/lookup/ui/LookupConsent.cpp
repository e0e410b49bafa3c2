/*
 * Asks a shop user whether contract summaries may be uploaded for customers to look up, and stores
 * the answer. LookupConsentAsker checks the permission and the stored settings, then opens the
 * sheet through showLookupConsentSheet and waits for it to close. The sheet's two buttons meet in
 * answerLookupConsent, which closes the sheet only after its write went through. The scope and the
 * widgets can vanish during a wait, so the coroutines of both classes hold them through QPointer.
 */
#include "lookup/ui/LookupConsent.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "kit/BottomSheet.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

namespace {

// The question, what publishing means, what goes up and what never leaves this computer, and
// whose the customer's consent is.
void addConsentTexts(QVBoxLayout* column, QWidget* body) {
    auto* head = new QHBoxLayout();
    head->addWidget(new IconLabel(Glyph::confirmationNumber, IconSize::sheetMark,
                                  QColor::fromRgb(AppColor::successGreen), body));
    head->addWidget(makeLabel(QStringLiteral("عايز عميلك يتابع أقساطه بنفسه؟"),
                              TextToken::sheetHeading, QColor::fromRgb(AppColor::darkNavy), body),
                    1);
    column->addLayout(head);
    column->addWidget(makeLabel(
        QStringLiteral("كل عقد بياخد كود بيتطبع في ورقة عميلك. عشان عميلك يشوف موقفه بالكود ده من "
                       "غير ما يكلّمك، لازم ملخّص العقد يترفع لسيرفرنا."),
        TextToken::consentLead, QColor::fromRgb(AppColor::darkNavy), body));
    column->addWidget(notice(
        QStringLiteral("اللي بيترفع — متشفّر ومش قادرين نفكّه:\n• اسم عميلك واسم الجهاز اللي "
                       "اشتراه\n• مبالغ أقساطه وتواريخها واللي اتدفع منها\n• اسم محلك وتليفونه "
                       "عشان عميلك يعرف يكلّمك"),
        NoticeKind::info, body));
    column->addWidget(notice(
        QStringLiteral("اللي عمره ما بيخرج من الجهاز:\n• الرقم القومي وصورة البطاقة\n• تليفون "
                       "عميلك وعنوانه وبيانات ضامنه\n• سعر الجملة ومكسبك ومصاريفك"),
        NoticeKind::success, body, Glyph::lock));
    column->addWidget(makeLabel(
        QStringLiteral("إنت المسؤول عن أخد موافقة عميلك على بياناته. وتقدر تقفلها في أي وقت من "
                       "الإعدادات — البرنامج بيشتغل عادي في الحالتين."),
        TextToken::consentNote, QColor::fromRgb(AppColor::muted), body));
}

}  // namespace

LookupConsentSheet::LookupConsentSheet(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("lookupConsentSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Space::xxlNudge, Space::xxlNudge, Space::xxlNudge, Space::xxlNudge);
    column->setSpacing(Space::lNudge);
    addConsentTexts(column, body);
    addAnswerButtons(column, body);
    // Handed over last, when the body already has its layout: QScrollArea does not show a widget
    // whose layout is added later.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // As tall as the content at the sheet's width, up to 720; beyond that it scrolls.
    const int natural = column->hasHeightForWidth() ? column->totalHeightForWidth(600)
                                                    : column->sizeHint().height();
    // Wrapped labels make the height depend on the width, so the measure assumes a width of 600.
    // Space::s is added before the cap, so this minimum never exceeds Size::sheetMaxHeight,
    // however long the texts are.
    scroll->setMinimumHeight(std::min(natural + Space::s, Size::sheetMaxHeight));
}

// Both buttons call the same coroutine and differ only in the value passed; a no is written as
// false, not merely dismissed.
void LookupConsentSheet::addAnswerButtons(QVBoxLayout* column, QWidget* body) {
    auto* yes = new QPushButton(QStringLiteral("شغّل الاستعلام لعملائي"), body);
    yes->setObjectName(QStringLiteral("lookupConsentYes"));
    yes->setIcon(glyphIcon(Glyph::checkCircle, IconSize::m, QColor::fromRgb(AppColor::white)));
    yes->setMinimumHeight(ControlHeight::button);
    connect(yes, &QPushButton::clicked, this, [this] { answerLookupConsent(true); });
    column->addWidget(yes);
    auto* no = new QPushButton(QStringLiteral("مش دلوقتي"), body);
    no->setObjectName(QStringLiteral("lookupConsentNo"));
    no->setProperty("variant", QStringLiteral("text"));
    connect(no, &QPushButton::clicked, this, [this] { answerLookupConsent(false); });
    column->addWidget(no);
}

QCoro::Task<> LookupConsentSheet::answerLookupConsent(bool answer) {
    if (!scope_) co_return;
    // Asked of someone who may switch publishing; like the settings' own switch, no hand-over
    // question, and the write raises the data revision itself. A failed write keeps the sheet
    // open with the friendly error; one that went through closes it.
    WriteAction action;
    action.scope = scope_;
    action.view = this;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    action.busy = &answering_;
    // The sheet may be gone when the write ends, so the closing step runs only while self still
    // points to it.
    QPointer<LookupConsentSheet> self(this);
    auto writing = runWriteAction(
        std::move(action),
        [scope = scope_, answer] { return setLookupSyncEnabled(*scope, answer); },
        [self] {
            if (self) popWithoutResult(self);
        });
    co_await std::move(writing);
}

QCoro::Task<> showLookupConsentSheet(QWidget* context, AppScope& scope) {
    auto* route =
        new ModalRoute(context, ModalRoute::Kind::bottomSheet, new LookupConsentSheet(scope));
    route->setDismissible(false);
    co_await route->answer();
}

LookupConsentAsker::LookupConsentAsker(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("lookupConsentAsker"));
    setFixedSize(0, 0);
    // Zero delay puts the question off until the event loop runs again, after construction is
    // complete. With this widget as the context object, Qt drops the call if the widget dies
    // first.
    QTimer::singleShot(0, this, [this] { askLookupSyncConsentOnce(); });
}

QCoro::Task<> LookupConsentAsker::askLookupSyncConsentOnce() {
    QPointer<LookupConsentAsker> self(this);
    // asked_ stops a repeat after the sheet was opened, running_ a second call while the settings
    // are still loading.
    if (asked_ || running_ || !scope_) co_return;
    // Only someone who may switch publishing in the settings is asked; nothing is marked asked
    // for anybody else.
    if (!hasPermission(*scope_, Permission::manageSettings)) co_return;
    // No suspension lies between the test of running_ and this line, so two calls can't both get
    // through.
    running_ = true;
    SettingsMap map;
    try {
        auto future = loadSettingsMap(scope_->database());
        map = co_await future;
    } catch (...) {
        // A failed load frees running_ and leaves asked_ false, so a later call can try again.
        if (self) self->running_ = false;
        co_return;
    }
    // Members may be read again only after this test, since the widget could be destroyed during
    // the load.
    if (!self || !scope_) co_return;
    running_ = false;
    // Returning here can leave asked_ false, so hasAsked tells whether this widget opened the
    // sheet, not whether the question was ever answered.
    if (parseSettings(map).lookupSyncAsked || asked_) co_return;
    // Set before the wait, so a call made while the sheet is open returns at once.
    asked_ = true;
    co_await showLookupConsentSheet(window(), *scope_);
}
