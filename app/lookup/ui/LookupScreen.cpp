/*
 * Takes a contract code by typing, paste or a tap on a saved tile, asks the lookup service for it
 * and draws the answer. All three ways leave the code in the field and end in lookUp(), which
 * reads it from there. The state is held in busy_, error_, result_, fromCache_ and saved_; code
 * that changes it then calls the matching show method, which redraws that part of the page.
 * Answers come later, through coroutines and two callbacks, so each checks that the screen still
 * exists before touching it.
 */
#include "lookup/ui/LookupScreen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/DarkPage.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "lookup/LookupCode.h"
#include "lookup/LookupResultRules.h"
#include "lookup/ui/LookupResultsView.h"
#include "platform/Platform.h"
#include "sales/DueReminder.h"
#include "shell/AppScope.h"

namespace {

// The code as the field shows it: large, bold, spaced letters.
constexpr TextStyle codeFieldText{24, 800, 1.0, 2.0};

// The slot sits in a holder widget of its own so that replaceIn can hide the holder when the slot
// is empty; a hidden widget takes neither room nor spacing in the column.
QVBoxLayout* slotIn(QVBoxLayout* column) {
    auto* holder = new QWidget();
    auto* slot = new QVBoxLayout(holder);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addWidget(holder);
    return slot;
}

// Passing null for next empties the slot. The slot must come from slotIn, because its parent
// widget is the one hidden here.
void replaceIn(QVBoxLayout* slot, QPointer<QWidget>& current, QWidget* next) {
    if (current) {
        slot->removeWidget(current);
        current->hide();
        // Deleted later, not at once: a tap on a saved tile can lead here while that tile's own
        // click handler is still running.
        current->deleteLater();
    }
    current = next;
    if (next) slot->addWidget(next);
    slot->parentWidget()->setVisible(next != nullptr);
}

// One saved code: the name (or the code) over the item and the code, and the remove button.
QWidget* savedCodeTile(const SavedLookupCode& saved, std::function<void()> onTap,
                       std::function<void()> onRemove) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Space::m, Space::s, Space::xs, Space::s);
    layout->setSpacing(Space::m);
    layout->addWidget(glyphBadge(Glyph::receiptLong, IconSize::badge, IconSize::l,
                                 rgb(AppColor::darkNavy), rgb(AppColor::softBlueGrey), Radius::l));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Space::xxs);
    // The code stands in for whatever is missing. With neither name nor item both lines show the
    // code; with only an item the title is the code and the subtitle is the item, the dash and the
    // code.
    const QString code = isolatedLookupCode(saved.code);
    texts->addWidget(makeLabel(saved.customerName.isEmpty() ? code : saved.customerName,
                               TextToken::rowTitle, rgb(AppColor::darkNavy), nullptr,
                               {.name = "savedCodeTitle"}));
    texts->addWidget(makeLabel(
        saved.itemName.isEmpty() ? code : saved.itemName + QStringLiteral(" — ") + code,
        TextToken::caption, rgb(AppColor::muted), nullptr, {.name = "savedCodeSubtitle"}));
    layout->addLayout(texts, 1);
    auto* remove = new QToolButton();
    remove->setObjectName(QStringLiteral("removeSavedCodeButton"));
    remove->setToolTip(QStringLiteral("امسح من المحفوظات"));
    remove->setIcon(glyphIcon(Glyph::deleteForever, IconSize::l, rgb(AppColor::muted)));
    remove->setAutoRaise(true);
    setButtonLook(remove, ButtonVariant::bareIcon());
    QObject::connect(remove, &QToolButton::clicked, remove, std::move(onRemove));
    layout->addWidget(remove);
    auto* tile = new PressCard(row, std::move(onTap));
    tile->setObjectName(QStringLiteral("savedCodeTile"));
    tile->setProperty("code", saved.code);
    return tile;
}

}  // namespace

LookupScreen::LookupScreen(AppScope& scope, bool saveResults, QWidget* parent)
    : QWidget(parent), scope_(scope), saveResults_(saveResults) {
    setObjectName(QStringLiteral("lookupScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    const ScrollingColumn page = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
    page.scroll->setObjectName(QStringLiteral("lookupScroll"));
    layout->addWidget(page.scroll, 1);
    page.column->addWidget(buildFormCard());
    // The slots fix the order on the page: error, saved codes, result. They and the form's buttons
    // must exist before the show calls below, which write to them.
    errorSlot_ = slotIn(page.column);
    savedSlot_ = slotIn(page.column);
    resultSlot_ = slotIn(page.column);
    page.column->addStretch(1);
    showBusy();
    showError();
    showSaved();
    showResult();
}

QWidget* LookupScreen::buildAppBar() {
    if (!saveResults_) return buildGradientAppBar(QStringLiteral("استعلام عن عقد"));
    QToolButton* settings =
        appBarIconButton(Glyph::settings, QStringLiteral("lookupSettingsButton"),
                         QStringLiteral("الإعدادات"), IconSize::xl);
    connect(settings, &QToolButton::clicked, this, [this] { openSettings(); });
    return buildGradientAppBar(QStringLiteral("بيلومار"), {settings}, true);
}

QWidget* LookupScreen::buildFormCard() {
    auto* form = new QWidget();
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(Space::m);
    formColumn->addWidget(
        makeLabel(QStringLiteral("الكود مكتوب في ورقة العقد اللي أخدتها من المحل."),
                  TextToken::settingsLine, rgb(AppColor::muted)));
    formColumn->addWidget(buildCodeField());
    formColumn->addLayout(buildButtons());
    SectionCard::Options options;
    options.title = QStringLiteral("اكتب كود العقد");
    options.icon = Glyph::search;
    auto* formCard = new SectionCard(options, form);
    formCard->setObjectName(QStringLiteral("lookupFormCard"));
    return formCard;
}

QLineEdit* LookupScreen::buildCodeField() {
    field_ = makeTextField({.hint = QStringLiteral("ZR-XXXX-XXX-XXX"),
                            .name = "lookupCodeField",
                            .leftToRight = true,
                            .centred = true});
    setFieldFont(field_, codeFieldText);
    field_->setMinimumHeight(ControlHeight::large);
    // Also cuts text set by code, so a longer paste keeps its first 40 characters.
    field_->setMaxLength(40);
    // Codes are written in capitals, whatever the keyboard gives.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = field_->cursorPosition();
        // setText does not emit textEdited, so this handler is not entered again. It does move the
        // cursor to the end, hence the restore: "ZRa4" with the cursor at 3 becomes "ZRA4" with
        // the cursor at 3, not 4.
        field_->setText(upper);
        field_->setCursorPosition(cursor);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { lookUp(); });
    return field_;
}

QHBoxLayout* LookupScreen::buildButtons() {
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(Space::m);
    lookupButton_ = new QPushButton();
    lookupButton_->setObjectName(QStringLiteral("lookupButton"));
    lookupButton_->setMinimumHeight(ControlHeight::button);
    // The ring lies in a layout inside the button, at its leading edge, so showing or hiding it
    // does not move the button's text.
    auto* ringRow = new QHBoxLayout(lookupButton_);
    ringRow->setContentsMargins(Space::l, 0, Space::l, 0);
    lookupSpinner_ = smallProgressRing(IconSize::m, rgb(AppColor::white), lookupButton_);
    lookupSpinner_->setObjectName(QStringLiteral("lookupSpinner"));
    ringRow->addWidget(lookupSpinner_, 0, Qt::AlignLeading | Qt::AlignVCenter);
    ringRow->addStretch(1);
    connect(lookupButton_, &QPushButton::clicked, this, [this] { lookUp(); });
    buttons->addWidget(lookupButton_, 2);
    pasteButton_ = new QPushButton(QStringLiteral("لصق"));
    pasteButton_->setObjectName(QStringLiteral("pasteButton"));
    pasteButton_->setProperty("variant", QStringLiteral("outlined"));
    pasteButton_->setMinimumHeight(ControlHeight::button);
    pasteButton_->setIcon(glyphIcon(Glyph::contentCopy, IconSize::l, rgb(AppColor::nearBlackNavy)));
    connect(pasteButton_, &QPushButton::clicked, this, [this] { paste(); });
    buttons->addWidget(pasteButton_, 1);
    return buttons;
}

// The service is asked for at each use and not kept in a member. lookUp, which needs it again
// after a wait, guards it with a QPointer.
LookupService& LookupScreen::service() {
    return lookupServiceProvider(scope_);
}

void LookupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!saveResults_) return;
    // Shown at the start and again when customer mode's settings close.
    refreshSavedLookups();
    // Focus is given on the first showing only; coming back from the settings reloads the list but
    // leaves the focus alone.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        field_->setFocus(Qt::OtherFocusReason);
    }
}

// The ring takes the place of the search icon while busy. The field itself stays enabled, so
// lookUp and paste check busy_ too.
void LookupScreen::showBusy() {
    lookupButton_->setText(busy_ ? QStringLiteral("بيدوّر...") : QStringLiteral("استعلم"));
    lookupButton_->setIcon(busy_ ? QIcon()
                                 : glyphIcon(Glyph::search, IconSize::l, rgb(AppColor::white)));
    lookupSpinner_->setVisible(busy_);
    lookupButton_->setEnabled(!busy_);
    pasteButton_->setEnabled(!busy_);
}

void LookupScreen::showError() {
    QWidget* box = nullptr;
    if (error_) {
        box = notice(*error_, NoticeKind::error);
        box->setObjectName(QStringLiteral("lookupErrorBox"));
    }
    replaceIn(errorSlot_, errorView_, box);
}

void LookupScreen::showSaved() {
    QWidget* card = nullptr;
    // The card depends on result_ as well as saved_, so whatever sets or clears result_ must call
    // this again.
    if (saveResults_ && !saved_.empty() && !result_) {
        auto* list = new QWidget();
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(Space::xs);
        QPointer<LookupScreen> self(this);
        for (const SavedLookupCode& saved : saved_) {
            // Copied for the two handlers, since a refresh replaces saved_ and would leave a
            // reference into it dangling.
            const QString code = saved.code;
            rows->addWidget(savedCodeTile(
                saved,
                [self, code] {
                    if (self) self->lookUpSaved(code);
                },
                [self, code] {
                    if (self) self->removeSaved(code);
                }));
        }
        SectionCard::Options options;
        options.title = QStringLiteral("عقود محفوظة على التليفون");
        options.icon = Glyph::history;
        card = new SectionCard(options, list);
        card->setObjectName(QStringLiteral("savedCodesCard"));
    }
    replaceIn(savedSlot_, savedView_, card);
}

void LookupScreen::showResult() {
    QWidget* view = nullptr;
    if (result_) view = new LookupResultsView(*result_, fromCache_);
    replaceIn(resultSlot_, resultView_, view);
}

// The code passed in must already be normalized, as only the field's side is normalized here.
// Another spelling of the same code in the field therefore still matches.
bool LookupScreen::reportApplies(const QString& code) const {
    return normalizeLookupCode(field_->text().trimmed()) == code;
}

// result_ is cleared before showSaved, which brings the saved codes back only when there is no
// result. busy_ is left alone, so a report during a lookup does not free the buttons.
void LookupScreen::showLookupError(const QString& message) {
    error_ = message;
    result_.reset();
    fromCache_ = false;
    showError();
    showResult();
    showSaved();
}

// The callback may run while lookUp is still waiting or after it has ended. The shared Heard
// outlives both, and through it showOutcome learns that a block came first.
LookupService::BlockedCallback LookupScreen::blockedReport(const QString& code,
                                                           std::shared_ptr<Heard> heard) {
    QPointer<LookupScreen> self(this);
    const bool saving = saveResults_;
    return [self, code, heard, saving](const QString& message) {
        if (!self || !self->reportApplies(code)) return;
        heard->blocked = message;
        self->showLookupError(message);
        if (saving) self->refreshSavedLookups();
    };
}

// Marks the record as heard, so that an older answer reaching showOutcome afterwards does not
// replace it.
LookupService::UpdatedCallback LookupScreen::updatedReport(const QString& code,
                                                           std::shared_ptr<Heard> heard) {
    QPointer<LookupScreen> self(this);
    const bool saving = saveResults_;
    return [self, code, heard, saving](const LookupContract& record) {
        if (!self || !self->reportApplies(code)) return;
        heard->updated = true;
        self->result_ = record;
        self->fromCache_ = false;
        self->showResult();
        self->showSaved();
        if (saving) self->refreshSavedLookups();
    };
}

QCoro::Task<void> LookupScreen::lookUp() {
    // Enter in the field can come here during a lookup; this keeps a second one from starting.
    if (busy_) co_return;
    const QString typed = field_->text().trimmed();
    if (typed.isEmpty()) co_return;
    if (!isValidLookupCode(typed)) {
        showLookupError(QStringLiteral("الكود مش مكتوب صح. اكتبه زي ما هو على ورقة العقد."));
        co_return;
    }
    busy_ = true;
    // Only the old error goes now. An earlier result stays on the page until the answer comes.
    error_.reset();
    showBusy();
    showError();
    field_->clearFocus();
    const QString code = normalizeLookupCode(typed);
    auto heard = std::make_shared<Heard>();
    // The screen may be closed during a wait, which leaves this dangling. What is needed
    // afterwards is therefore held in locals, and members are reached only through self once it
    // has been checked.
    QPointer<LookupScreen> self(this);
    const bool saving = saveResults_;
    LookupService::BlockedCallback onBlocked = blockedReport(code, heard);
    LookupService::UpdatedCallback onUpdated = updatedReport(code, heard);
    LookupService& lookups = service();
    QPointer<LookupService> guardedService(&lookups);
    LookupOutcome outcome;
    // A throw from the call itself or from the wait ends as the offline message, so the lookup
    // still reaches showOutcome and busy_ is cleared.
    try {
        auto asking = lookups.lookupCode(typed, std::move(onBlocked), std::move(onUpdated));
        outcome = co_await std::move(asking);
    } catch (...) {
        outcome.error = lookupOfflineText();
    }
    // Needs the service but not the screen: a contract found is remembered even if the customer
    // has left meanwhile.
    if (saving && outcome.data && guardedService) {
        try {
            auto remembering = guardedService->rememberLookupCode(*outcome.data);
            co_await std::move(remembering);
        } catch (...) {
            // The list stays as it was; the result is still shown.
        }
        if (self) co_await self->refreshSavedLookups();
    }
    if (!self) co_return;
    showOutcome(outcome, *heard);
}

// A block outranks everything, then a fresh record from the background, then the lookup's own
// answer. If a cached contract arrives after a block was heard, result_ stays empty and the
// block's message is shown.
void LookupScreen::showOutcome(const LookupOutcome& outcome, const Heard& heard) {
    busy_ = false;
    if (heard.blocked) {
        result_.reset();
        fromCache_ = false;
    } else if (!heard.updated) {
        result_ = outcome.data;
        fromCache_ = outcome.fromCache;
    }
    // A result and an error exclude each other here. With no result, no block and no error from
    // the service, the code is reported as not found.
    if (result_)
        error_.reset();
    else if (heard.blocked)
        error_ = heard.blocked;
    else if (outcome.error)
        error_ = outcome.error;
    else
        error_ = QStringLiteral("مفيش عقد بالكود ده");
    showBusy();
    showError();
    showResult();
    showSaved();
}

void LookupScreen::paste() {
    // Checked before the field is changed: reports for the running lookup are dropped once the
    // field names another code.
    if (busy_) return;
    const QString text = Platform::clipboard().text().trimmed();
    if (text.isEmpty()) return;
    field_->setText(text);
    lookUp();
}

void LookupScreen::lookUpSaved(const QString& code) {
    if (busy_) return;
    field_->setText(code);
    lookUp();
}

// Callers check saveResults_ themselves; this loads the codes regardless.
QCoro::Task<void> LookupScreen::refreshSavedLookups() {
    QPointer<LookupScreen> self(this);
    LookupService& lookups = service();
    auto loading = lookups.loadSavedLookupCodes();
    std::vector<SavedLookupCode> saved = co_await std::move(loading);
    if (!self) co_return;
    saved_ = std::move(saved);
    // Shown before the reminders are planned, so the list does not wait for them. Nothing of the
    // screen is touched after that last wait.
    showSaved();
    auto planning = scheduleDueReminders(scope_.database());
    co_await std::move(planning);
}

// The code is taken by value because the coroutine outlives the call, and the tile that held it
// may be gone by then.
QCoro::Task<void> LookupScreen::removeSaved(QString code) {
    QPointer<LookupScreen> self(this);
    try {
        auto removing = service().removeSavedLookupCode(code);
        co_await std::move(removing);
    } catch (...) {
        // The tile stays; the list is read again below.
    }
    // The tile disappears through this reload, not by editing saved_, so the list shows what is
    // really stored.
    if (self) co_await self->refreshSavedLookups();
}

void LookupScreen::openSettings() {
    openCustomerModeSettings(scope_, this);
}
