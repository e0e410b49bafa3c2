/*
 * Builds the cards and banners of the home page as sections that watch data providers and redraw
 * when those change. A constructor registers its providers and then calls rebuild(); state() picks
 * what to show, the matching build method fills the column, and afterRebuild() hides a section
 * whose column stayed empty. Build methods dereference provider values that state() has already
 * checked, so the conditions of the two must stay in step. Page openings made with routeOpener()
 * do nothing once the scope or the section is gone. The due-today card goes further: it adds its
 * tiles in stages, keeps a snapshot of what it drew and tries to swap single tiles in place before
 * it accepts a full build.
 */
#include "home/ui/HomeCards.h"

#include <QApplication>
#include <QCoroTask>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/PhoneContact.h"
#include "documents/ReminderText.h"
#include "engine/EnumLabels.h"
#include "engine/ScheduleRow.h"
#include "home/HomeTexts.h"
#include "kit/Actions.h"
#include "kit/ButtonPainter.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SelectionFade.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/TurnQueue.h"
#include "kit/WidgetLooks.h"
#include "platform/Platform.h"
#include "sales/ui/DueListScreen.h"
#include "sales/ui/InstallmentTile.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PrivacyMode.h"
#include "security/SettingsProvider.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"

// Shows why a call or message could not be started and, when the number is dialable, leaves it on
// the clipboard so that the user can still use it by hand.
void reportContactFailure(QWidget* context, const QString& failure,
                          const std::optional<QString>& phone) {
    // The callers pass a guarded pointer that may have become null; then nothing happens, not even
    // the copy to the clipboard.
    if (!context) return;
    QString text = failure;
    // This check comes before *phone is read, and the note that the number was copied is added
    // only in the branch that really copied it.
    if (hasDialableNumber(phone)) {
        Platform::clipboard().setText(stripPhoneNumber(*phone));
        text += QStringLiteral(" — الرقم اتنسخ");
    }
    showErrorSnack(context, text);
}

// ---- Texts ----

void maskAmountsIn(QWidget* widget) {
    // Works on labels that already carry their final text, so it has to run after the widget is
    // filled; a label filled later would show its amounts. Comparing first leaves labels without
    // money untouched and spares them a needless relayout.
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        const QString masked = maskMoneyIn(label->text());
        if (masked != label->text()) label->setText(masked);
    }
}

// ---- Sections ----

HomeSection::HomeSection(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(&scope) {}

// An empty column would still take part in the layout around the section, so the section is hidden
// as a whole. Gaps added with addGap() count as items too, so a build method that adds just a gap
// keeps the section visible.
void HomeSection::afterRebuild() {
    setVisible(column()->count() > 0);
}

// Wraps an opener into a callback without arguments for buttons and tiles. Both pointers are
// guarded because the callback is stored in widgets and may be called after the scope or this
// section has been destroyed; in that case the tap is dropped.
std::function<void()> HomeSection::routeOpener(std::function<void(AppScope&, QWidget*)> open) {
    return [guarded = QPointer<AppScope>(scope_), self = QPointer<QWidget>(this),
            open = std::move(open)] {
        if (guarded && self) open(*guarded, self);
    };
}

namespace {

// The gap is a widget rather than layout spacing, so it belongs to the column's parent widget and
// goes away with the other widgets there.
void addGap(QVBoxLayout* layout, int height) {
    auto* gap = new QWidget();
    gap->setFixedHeight(height);
    layout->addWidget(gap);
}

// An InfoBox that runs the action on a click.
class TappableBox : public QWidget {
  public:
    // The child is handed over without a parent of its own choosing: adding it to the layout makes
    // this box its owner. An empty onTap is allowed and gives a box without the hand cursor that
    // ignores clicks.
    TappableBox(QWidget* child, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// A banner: the box, tappable, and the gap under it.
void addBanner(QVBoxLayout* column, QWidget* box, std::function<void()> onTap, QWidget* parent) {
    column->addWidget(new TappableBox(box, std::move(onTap), parent));
    addGap(column, 12);
}

}  // namespace

LookupBlockedBanner::LookupBlockedBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("lookupBlockedBanner"));
    // Settings decide whether there is a block to report, and the user decides who may see it, so
    // a change of either has to redraw the banner. rebuild() comes last and in this constructor,
    // since virtual calls made while HomeSection is still being constructed would not reach the
    // methods of this class.
    watch(&settingsProvider(s));
    watch(&currentUserProvider(s));
    rebuild();
}

// The permission is checked first, as the banner leads to the settings page and is of use just to
// someone who may change them. Settings that have not loaded yet give a null pointer and count as
// nothing to report.
ViewState LookupBlockedBanner::state() {
    if (!hasPermission(scope(), Permission::manageSettings)) return ViewState::empty();
    const AppSettings* settings = settingsProvider(scope()).currentValue();
    if (!settings || !settings->lookupSyncEnabled || settings->lookupSyncBlocked.isEmpty())
        return ViewState::empty();
    return ViewState::data();
}

void LookupBlockedBanner::buildData(QVBoxLayout* column) {
    auto* box = notice(lookupBlockedBannerText(), NoticeKind::error);
    box->setObjectName(QStringLiteral("lookupBlockedText"));
    addBanner(column, box, routeOpener(&openSettings), this);
}

NoBackupBanner::NoBackupBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("noBackupBanner"));
    watch(&daysWithoutBackupProvider(s));
    rebuild();
}

// Stays hidden while the age is loading, even if an earlier value is still there, so a warning
// that a fresh backup has just settled does not linger. Whether a known age deserves a warning is
// decided by noBackupBannerText(), which gives no text when it does not.
ViewState NoBackupBanner::state() {
    auto& provider = daysWithoutBackupProvider(scope());
    const BackupAge* age = provider.currentValue();
    if (!age || provider.state().isLoading() || !noBackupBannerText(*age))
        return ViewState::empty();
    return ViewState::data();
}

void NoBackupBanner::buildData(QVBoxLayout* column) {
    // Both dereferences here rest on state() having found a value and a text for it just before; a
    // looser condition there would make this line read an empty optional.
    const BackupAge& age = *daysWithoutBackupProvider(scope()).currentValue();
    addBanner(column, notice(*noBackupBannerText(age), NoticeKind::error), routeOpener(&openBackup),
              this);
}

UpdateBanner::UpdateBanner(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("updateBanner"));
    watch(&homeUpdateNoticeProvider(s));
    rebuild();
}

// There are two levels of absence: the pointer is null while the provider has no value, and the
// optional behind it is empty when there is a value but no update to announce.
ViewState UpdateBanner::state() {
    const auto* notice = homeUpdateNoticeProvider(scope()).currentValue();
    return notice && *notice ? ViewState::data() : ViewState::empty();
}

void UpdateBanner::buildData(QVBoxLayout* column) {
    // A copy is taken, so the text and the callback do not depend on the provider keeping its
    // value.
    const UpdateNotice n = **homeUpdateNoticeProvider(scope()).currentValue();
    const QString text = n.link.isEmpty() ? QStringLiteral("فيه نسخة أحدث من البرنامج (") +
                                                n.version + QStringLiteral(").")
                                          : QStringLiteral("فيه نسخة أحدث من البرنامج (") +
                                                n.version + QStringLiteral(") — اضغط هنا تحدّث.");
    auto* box = notice(text, NoticeKind::info);
    std::function<void()> onTap;
    QPointer<QWidget> self(this);
    // Without a link the callback stays empty, which makes the banner plain text, and the wording
    // above leaves out the invitation to press. Link and wording therefore have to be switched on
    // the same condition.
    if (!n.link.isEmpty())
        onTap = [self, link = n.link] {
            if (auto failure = openUpdateLink(link); failure && self)
                showErrorSnack(self, *failure);
        };
    addBanner(column, box, onTap, this);
}

// ---- Income card ----

namespace {

FadingPill* periodChip(const QString& label, bool selected, std::function<void()> onTap,
                       QWidget* parent, const QString& name) {
    // The chip receives both looks, idle first and selected second, so that it can fade between
    // them when the selection moves; buildDayPicker() starts that fade.
    auto* chip = new FadingPill(label, {AppColor::chipIdle, AppColor::muted, TextToken::chip},
                                {AppColor::darkNavy, AppColor::white, TextToken::chipSelected},
                                selected, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setPillHeight(40);
    QObject::connect(chip, &QPushButton::clicked, chip, [onTap] { onTap(); });
    return chip;
}

QWidget* smallFigure(const QString& label, const QString& amount, const QString& count,
                     char16_t icon, QColor color, bool highlighted, bool aboveZero, QWidget* parent,
                     const char* name) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(Space::lNudge, Space::m, Space::lNudge, Space::m);
    l->setSpacing(Space::xs);
    // Icon and amount share one colour, and a zero figure is toned down. For example, a due amount
    // of 0 with highlighted false is drawn in the hint grey, while a due amount of 250 takes the
    // amber passed in.
    const QColor shown = (highlighted || aboveZero) ? color : QColor::fromRgb(AppColor::hint);
    auto* head = new QHBoxLayout();
    head->setSpacing(Space::sNudge);
    head->addWidget(new IconLabel(icon, IconSize::m, shown, box));
    auto* labelView = makeLabel(label, TextToken::detailStrong, QColor::fromRgb(AppColor::muted),
                                box, {.wrap = false});
    // The label is made without wrapping and then told to wrap through Qt itself, so a long
    // caption can break over lines inside the narrow half of the card.
    labelView->setWordWrap(true);
    head->addWidget(labelView, 1);
    l->addLayout(head);
    l->addWidget(makeLabel(amount, TextToken::figureAmount, shown, box,
                           {.name = "figureAmount", .wrap = false}));
    l->addWidget(makeLabel(count, TextToken::caption, QColor::fromRgb(AppColor::muted), box,
                           {.name = "figureCount", .wrap = false}));
    return box;
}

}  // namespace

IncomeCard::IncomeCard(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("incomeCard"));
    // The figures and the chosen period are separate providers: a new period redraws the card at
    // once, before the figures for it have arrived. state() has to cope with that moment.
    watch(&homeIncomeFiguresProvider(s));
    watch(&homePeriodProvider(s));
    watch(&privacyModeProvider(s));
    rebuild();
}

// In privacy mode the whole card disappears instead of showing masked amounts, so no build method
// here needs to mask anything.
ViewState IncomeCard::state() {
    if (privacyModeProvider(scope()).get()) return ViewState::empty();
    const AsyncValue<HomeIncomeFigures>& figures = homeIncomeFiguresProvider(scope()).state();
    // figuresPeriod_ is the selection under which the figures were last drawn. If it is still the
    // current one, a reload may keep the old figures on screen. After a switch, say from today to
    // the month, the old figures would stand under the wrong title, so the state is passed on
    // without keeping them.
    if (figuresPeriod_ == homePeriodProvider(scope()).get()) return stateKeepingData(figures);
    return stateOfAll(figures);
}

void IncomeCard::buildLoading(QVBoxLayout* column) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("incomeLoading"));
    // The fixed height reserves room for the card, because the spinner alone would be far smaller
    // and the sections below would jump when the figures arrive.
    box->setFixedHeight(Size::periodCard);
    auto* l = new QVBoxLayout(box);
    l->addWidget(makeSpinner(box), 0, Qt::AlignCenter);
    column->addWidget(box);
    addGap(column, 12);
}

void IncomeCard::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    auto* box = notice(friendlyError(failure), NoticeKind::error, this);
    box->setObjectName(QStringLiteral("incomeError"));
    column->addWidget(box);
    addGap(column, 12);
}

namespace {

// The calendar chip: a day picked from five years back to today shows as the custom period.
QToolButton* periodCalendar(const HomePeriodSelection& selection, QPointer<AppScope> guarded,
                            QPointer<QWidget> self, QWidget* parent) {
    // The calendar button has two forms: a bare icon while one of the fixed periods is chosen, and
    // the icon with the picked date on the dark look once a single day is chosen.
    const bool custom = selection.period == HomePeriod::custom;
    auto* calendar = new QToolButton(parent);
    calendar->setObjectName(QStringLiteral("periodCalendar"));
    calendar->setToolTip(QStringLiteral("اختار يوم معيّن"));
    calendar->setFixedHeight(ControlHeight::chip);
    calendar->setMinimumWidth(ControlHeight::chip);
    calendar->setToolButtonStyle(custom ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    calendar->setIcon(glyphIcon(Glyph::calendarMonth, IconSize::m,
                                QColor::fromRgb(custom ? AppColor::white : AppColor::muted)));
    if (custom) calendar->setText(formatDateArabic(selection.day));
    calendar->setFont(appFont(TextToken::chipDate));
    setButtonLook(calendar, ButtonVariant::calendarChip(custom));
    QObject::connect(calendar, &QToolButton::clicked, calendar, [guarded, self] {
        // Tested before the coroutine starts, because its body dereferences the scope before its
        // first suspension.
        if (!guarded || !self) return;
        // The lambda is a coroutine and captures nothing on purpose. Its parameters are copied
        // into the coroutine frame and survive the wait, whereas captures would live in the lambda
        // object, a temporary that is gone as soon as this statement ends.
        [](QPointer<AppScope> scope, QPointer<QWidget> view) -> QCoro::Task<> {
            const QDateTime now = today();
            const HomePeriodSelection current = homePeriodProvider(*scope).get();
            // Pickable days run from 1 January five years before the current year up to now, so in
            // year Y the first one is 1 January of Y - 5. The dialog opens on the day of the
            // current selection.
            auto picked =
                co_await pickDate(view, QDate(now.date().year() - 5, 1, 1).startOfDay(),
                                  QStringLiteral("اختار اليوم"), current.day, now,
                                  PickDateOptions{QStringLiteral("تمام"), QStringLiteral("إلغاء")});
            // The wait can last as long as the dialog is open. The scope may have been destroyed
            // in the meantime, so it is tested again, and an empty result means that no day was
            // chosen and the selection stays.
            if (!picked || !scope) co_return;
            // Setting the provider is all that is needed: the card watches it and builds a new
            // picker with the new date. The time of day is cut off so that a selection stands for
            // a whole day.
            homePeriodProvider(*scope).set({dateOnly(*picked), HomePeriod::custom});
        }(guarded, self);
    });
    return calendar;
}

// The card of the large figure, on a light green gradient: the period, the money collected in
// it and how many paid.
QWidget* incomeMainFigure(const HomeIncomeFigures& f, const HomePeriodSelection& selection,
                          QWidget* parent) {
    auto* main =
        diagonalGradientBox(QColor::fromRgb(AppColor::incomeGlowFrom),
                            QColor::fromRgb(AppColor::incomeGlowTo), Radius::control, parent);
    main->setObjectName(QStringLiteral("incomeMainFigure"));
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(Space::l, Space::m, Space::l, Space::m);
    mainColumn->setSpacing(Space::xxs);
    mainColumn->addWidget(makeLabel(incomeTitle(selection), TextToken::rowTitle,
                                    QColor::fromRgb(AppColor::muted), main,
                                    {.name = "incomeTitle", .wrap = false}));
    mainColumn->addWidget(makeLabel(formatMoney(f.collected), TextToken::heroAmount,
                                    QColor::fromRgb(AppColor::successGreen), main,
                                    {.name = "incomeCollected", .wrap = false}));
    mainColumn->addWidget(makeLabel(incomeSubtitle(f), TextToken::detail,
                                    QColor::fromRgb(AppColor::muted), main,
                                    {.name = "incomeSubtitle", .wrap = false}));
    return main;
}

// The due and the overdue figures side by side.
QHBoxLayout* incomeSmallFigures(const HomeIncomeFigures& f, QWidget* parent) {
    auto* small = new QHBoxLayout();
    small->setSpacing(0);
    small->addWidget(smallFigure(QStringLiteral("مستحق"), formatMoney(f.dueAmount),
                                 countText(f.dueCount) + QStringLiteral(" قسط"), Glyph::today,
                                 QColor::fromRgb(AppColor::warningAmber), false, f.dueAmount > 0,
                                 parent, "incomeDue"),
                     1);
    small->addWidget(makeDivider(parent, Qt::Vertical));
    small->addWidget(smallFigure(QStringLiteral("متأخر"), formatMoney(f.overdueAmount),
                                 countText(f.overdueCount) + QStringLiteral(" قسط"), Glyph::alarm,
                                 QColor::fromRgb(AppColor::errorRed), f.overdueAmount > 0,
                                 f.overdueAmount > 0, parent, "incomeOverdue"),
                     1);
    return small;
}

}  // namespace

void IncomeCard::buildData(QVBoxLayout* layout) {
    // Reached only with data present, as state() decided; the figures are copied so that the
    // widgets are all filled from one set of values.
    const HomeIncomeFigures f = *homeIncomeFiguresProvider(scope()).state().value();
    const HomePeriodSelection selection = homePeriodProvider(scope()).get();
    // Recorded together with the drawing of the figures, never earlier, so that state() can tell
    // whether the figures on screen belong to the selection now in force.
    figuresPeriod_ = selection;

    // Created without a parent; AppCard takes the finished content further down, and the inner
    // widgets already belong to it.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Space::lNudge, Space::lNudge, Space::lNudge, Space::lNudge);
    column->setSpacing(Space::m);
    column->addWidget(buildDayPicker(selection, content));
    column->addWidget(makeDivider(content));
    column->addWidget(incomeMainFigure(f, selection, content));
    column->addWidget(makeDivider(content));
    column->addLayout(incomeSmallFigures(f, content));
    layout->addWidget(new AppCard(content, this));
    addGap(layout, 12);
}

// Builds the row with the calendar button and the three fixed periods. The row is made anew at
// each data build, so shownPeriod_ carries over which chip was selected before, which the new
// chips cannot know.
QWidget* IncomeCard::buildDayPicker(const HomePeriodSelection& selection, QWidget* parent) {
    QPointer<AppScope> guarded(&scope());
    auto* picker = new QWidget(parent);
    picker->setObjectName(QStringLiteral("incomeDayPicker"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s);
    row->addWidget(periodCalendar(selection, guarded, QPointer<QWidget>(this), picker));
    for (HomePeriod p : {HomePeriod::today, HomePeriod::week, HomePeriod::month}) {
        FadingPill* chip = periodChip(
            homePeriodLabel(p), selection.period == p,
            [guarded, p] {
                if (!guarded) return;
                auto& provider = homePeriodProvider(*guarded);
                // Only the period changes; the day is read at the moment of the click and put
                // back, so the calendar later opens on the day picked last.
                provider.set({provider.get().day, p});
            },
            picker, QStringLiteral("periodChip%1").arg(static_cast<int>(p)));
        // Each new chip starts from the look its predecessor had. Going from today to week, the
        // today chip begins as selected and fades out while the week chip begins idle and fades
        // in. On the first build there is no earlier look and nothing is animated.
        if (shownPeriod_) chip->animateFrom(*shownPeriod_ == p);
        row->addWidget(chip, 1);
    }
    // Has to follow the loop, since the chips above still compare against the previous period.
    shownPeriod_ = selection.period;
    return picker;
}

// ---- Near finishing ----

NearFinishingSection::NearFinishingSection(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("nearFinishingSection"));
    // The user is watched as well as the entries, because the permission test in state() depends
    // on who is signed in.
    watch(&nearFinishingProvider(s));
    watch(&privacyModeProvider(s));
    watch(&currentUserProvider(s));
    rebuild();
}

ViewState NearFinishingSection::state() {
    if (!hasPermission(scope(), Permission::createSales)) return ViewState::empty();
    // The entries it had stay while they load again (back from another page).
    const auto& entries = nearFinishingProvider(scope()).state();
    // Loading without earlier entries, a failed load and an empty list all hide the section; it is
    // an extra hint on the page, so it shows no spinner and no error box.
    if (stateKeepingData(entries).slot != ViewState::Slot::data || entries.value()->empty())
        return ViewState::empty();
    return ViewState::data();
}

namespace {

// A tappable list row: icon, bold title, subtitle, forward chevron.
class ListRow : public TapSurface {
  public:
    ListRow(char16_t icon, const QString& title, const QString& subtitle,
            std::function<void()> onTap, QWidget* parent)
        : TapSurface(std::move(onTap), parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::xs, Space::s, Space::xs, Space::s);
        row->setSpacing(Space::m);
        row->addWidget(
            new IconLabel(icon, IconSize::xl, QColor::fromRgb(AppColor::successGreen), this));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(Space::xxs);
        texts->addWidget(makeLabel(title, TextToken::rowTitle, QColor::fromRgb(AppColor::darkNavy),
                                   this, {.name = "rowTitle", .wrap = false}));
        auto* sub = makeLabel(subtitle, TextToken::caption, QColor::fromRgb(AppColor::muted), this,
                              {.name = "rowSubtitle", .wrap = false});
        sub->setWordWrap(true);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(
            new IconLabel(Heading::forward, IconSize::m, QColor::fromRgb(AppColor::hint), this));
    }
};

}  // namespace

void NearFinishingSection::buildData(QVBoxLayout* layout) {
    const std::vector<NearFinishingEntry>& entries =
        *nearFinishingProvider(scope()).state().value();
    const bool privacy = privacyModeProvider(scope()).get();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int shown = 0;
    for (const NearFinishingEntry& e : entries) {
        // The comparison uses the count before it is raised, so five entries pass with 0 to 4 and
        // the sixth, seeing 5, ends the loop.
        if (shown++ == 5) break;
        // The amount is masked while the text is composed, so the real figure never reaches a
        // label here. The section itself stays visible in privacy mode, unlike the income card.
        const QString amount = privacy ? QStringLiteral("•••") : formatMoney(e.remaining);
        // The wording knows two cases: an openCount of 1 reads as one installment left, and any
        // other count reads as two left, so the entries are expected to carry 1 or 2.
        const QString subtitle =
            e.contract.deviceName + QStringLiteral(" — ") +
            (e.openCount == 1 ? QStringLiteral("فاضل قسط واحد") : QStringLiteral("فاضل قسطين")) +
            QStringLiteral(" (") + amount + QStringLiteral(")");
        // The id is captured by value, because the entry belongs to the provider and may be
        // replaced by a reload long before the row is tapped.
        auto* row = new ListRow(Glyph::taskAlt, e.customer.name, subtitle,
                                routeOpener([id = e.customer.id](AppScope& scope, QWidget* from) {
                                    openCustomerFile(scope, from, id);
                                }),
                                content);
        row->setObjectName(QStringLiteral("nearFinishingRow"));
        row->setProperty("customerId", static_cast<qlonglong>(e.customer.id));
        column->addWidget(row);
    }
    SectionCard::Options options;
    options.title = QStringLiteral("قرّبوا يخلّصوا — فرصة بيع");
    options.icon = Glyph::storefront;
    layout->addWidget(new SectionCard(options, content, this));
    addGap(layout, 12);
}

// ---- Quick actions and menu grid ----

QuickActions::QuickActions(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("quickActions"));
    // Which tiles appear depends on permissions alone, so the signed-in user is the one thing to
    // watch.
    watch(&currentUserProvider(s));
    rebuild();
}

namespace {

class HomeMenuTile : public PressCard {
  public:
    HomeMenuTile(char16_t icon, const QString& title, std::function<void()> onTap)
        : PressCard(makeBody(icon, title), std::move(onTap)) {}

  private:
    // Static because it runs while the arguments for the base constructor are being prepared, when
    // no HomeMenuTile exists yet. It must not touch members.
    static QWidget* makeBody(char16_t icon, const QString& title) {
        auto* card = new CardSurface(QColor::fromRgb(AppColor::white), Radius::xlNudge);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
        row->setSpacing(Space::mNudge);
        // A label without text serves as the coloured square: it centres the glyph pixmap, and its
        // fixed size keeps the titles of all tiles aligned.
        auto* square =
            makeLabel(QString(), TextToken::itemTitle, QColor::fromRgb(AppColor::darkNavy), card,
                      {.wrap = false, .alignment = Qt::AlignCenter});
        square->setFixedSize(IconSize::tile, IconSize::tile);
        square->setPixmap(glyphPixmap(icon, IconSize::xl, QColor::fromRgb(AppColor::darkNavy)));
        setBoxLook(square, {.fill = rgb(AppColor::softBlueGrey), .radius = Radius::l});
        row->addWidget(square);
        auto* label = makeLabel(title, TextToken::itemTitle, QColor::fromRgb(AppColor::darkNavy),
                                card, {.name = "menuTileTitle", .wrap = false});
        label->setWordWrap(true);
        row->addWidget(label, 1);
        return card;
    }
};

}  // namespace

void QuickActions::buildData(QVBoxLayout* layout) {
    // The number of tiles shown becomes the fade index of the grid, so it appears right after the
    // last tile. With all three tiles the grid gets 3; a user with neither permission sees one
    // tile and the grid gets 1.
    const int tiles = addActionTiles(layout);
    addGap(layout, 20);
    addMenuGrid(layout, tiles);
}

int QuickActions::addActionTiles(QVBoxLayout* layout) {
    struct Tile {
        char16_t icon;
        QString title, subtitle;
        QRgb color;
        bool shown;
        QString tourKey, screen;
        ScreenOpener open;
    };
    // The order here is the order on screen. The customer search has no permission test, so at
    // least one tile is always shown. openCollect is also called with a contract id elsewhere, so
    // a lambda narrows it to the two arguments of a ScreenOpener.
    const std::vector<Tile> tiles = {
        {Glyph::payments, QStringLiteral("استلمت قسط"), QStringLiteral("عميل جه ودفع فلوس"),
         AppColor::successGreen, hasPermission(scope(), Permission::recordPayments),
         QStringLiteral("tour_collect"), QStringLiteral("collect"),
         [](AppScope& scope, QWidget* from) { openCollect(scope, from); }},
        {Glyph::storefront, QStringLiteral("بيع جديد"), QStringLiteral("عميل هياخد جهاز بالتقسيط"),
         AppColor::darkNavy, hasPermission(scope(), Permission::createSales),
         QStringLiteral("tour_new_sale"), QStringLiteral("new_sale"), &openNewSale},
        {Glyph::person, QStringLiteral("دوّر على عميل"), QStringLiteral("بالاسم أو رقم التليفون"),
         AppColor::nearBlackNavy, true, QStringLiteral("tour_search"), QStringLiteral("customers"),
         &openCustomers},
    };
    int index = 0;
    for (const Tile& t : tiles) {
        if (!t.shown) continue;
        // The gap goes before a tile rather than after it, and the index counts shown tiles only,
        // so a tile left out for lack of permission leaves neither a double gap nor a pause in the
        // fading.
        if (index > 0) addGap(layout, 12);
        auto* tile = new ActionTile(t.icon, t.title, t.subtitle, QColor::fromRgb(t.color),
                                    routeOpener(t.open));
        tile->setObjectName(QStringLiteral("quickAction_") + t.screen);
        // findTourTarget() looks widgets up by this property. It sits on the tile itself and not
        // on the fading wrapper, so the rectangle found is that of the tile.
        tile->setProperty("tourKey", t.tourKey);
        auto* item = new FadeInItem(index, tile, this);
        item->setProperty("fadeIndex", index);
        layout->addWidget(item);
        ++index;
    }
    return index;
}

void QuickActions::addMenuGrid(QVBoxLayout* layout, int fadeIndex) {
    struct Entry {
        char16_t icon;
        QString title;
        bool shown;
        QString screen;
        ScreenOpener open;
    };
    const std::vector<Entry> entries = {
        {Glyph::pointOfSale, QStringLiteral("بيع كاش"),
         hasPermission(scope(), Permission::createSales), QStringLiteral("cash_sale"),
         &openCashSale},
        {Glyph::calendarMonth, QStringLiteral("الأقساط والمتأخرات"), true,
         QStringLiteral("installments"), &openInstallments},
        {Glyph::checkCircle, QStringLiteral("تصنيف العملاء"), true,
         QStringLiteral("customer_scores"), &openCustomerScores},
        {Glyph::keyboard, QStringLiteral("الحاسبة السريعة"), true, QStringLiteral("calculator"),
         &openCalculator},
        {Glyph::payments, QStringLiteral("الأرباح"), hasPermission(scope(), Permission::viewProfit),
         QStringLiteral("profit"), &openProfit},
        {Glyph::receiptLong, QStringLiteral("المصاريف"),
         hasPermission(scope(), Permission::manageExpenses), QStringLiteral("expenses"),
         &openExpenses},
    };
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("homeMenuGrid"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(Space::mNudge);
    gridLayout->setVerticalSpacing(Space::mNudge);
    // Equal stretch gives both columns the same width, whatever the length of their titles.
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    int n = 0;
    for (const Entry& e : entries) {
        if (!e.shown) continue;
        auto* tile = new HomeMenuTile(e.icon, e.title, routeOpener(e.open));
        tile->setObjectName(QStringLiteral("menuTile_") + e.screen);
        // The one grid entry that can be found as a tour target; the other entries carry no key.
        if (e.screen == QLatin1String("installments"))
            tile->setProperty("tourKey", QStringLiteral("tour_installments"));
        // Fills two columns row by row and counts shown entries only, so hidden ones leave no
        // hole. The fifth shown entry has n = 4 and lands in row 2, column 0.
        gridLayout->addWidget(tile, n / 2, n % 2);
        ++n;
    }
    // The grid fades in as one item, not tile by tile.
    auto* item = new FadeInItem(fadeIndex, grid, this);
    item->setProperty("fadeIndex", fadeIndex);
    layout->addWidget(item);
}

// ---- Due today ----

DueTodayCard::DueTodayCard(AppScope& s, QWidget* parent) : HomeSection(s, parent) {
    setObjectName(QStringLiteral("dueTodayCard"));
    // Besides the rows, the tiles depend on the settings, for the reminder text and the business
    // name, and on privacy mode, for masking. These are the same sources that wanted() reads, and
    // a new source there has to be watched here too.
    watch(&dueTodayCardProvider(s));
    watch(&settingsProvider(s));
    watch(&privacyModeProvider(s));
    rebuild();
}

namespace {

// The card every slot of the due-today card stands in; its column is returned.
QVBoxLayout* addCard(QVBoxLayout* layout, QWidget* parent) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout->addWidget(new AppCard(content, parent));
    return column;
}

}  // namespace

ViewState DueTodayCard::state() {
    const auto& page = dueTodayCardProvider(scope()).state();
    const ViewState now = stateKeepingData(page);
    // A page without rows counts as empty, not as data. This section has its own buildEmpty(), so
    // it then shows a friendly message where the banners would vanish.
    if (now.slot == ViewState::Slot::data && page.value()->rows.empty()) return ViewState::empty();
    return now;
}

void DueTodayCard::buildLoading(QVBoxLayout* layout) {
    // A staged build may still be adding tiles to the column that is being replaced. It has to be
    // stopped before anything else is built, and the error and empty slots do the same.
    building_.cancel();
    QVBoxLayout* column = addCard(layout, this);
    QWidget* busy = makeSpinner(column->parentWidget());
    busy->setObjectName(QStringLiteral("dueLoading"));
    column->addSpacing(Space::huge);
    column->addWidget(busy, 0, Qt::AlignCenter);
    column->addSpacing(Space::huge);
}

void DueTodayCard::buildError(QVBoxLayout* layout, const std::exception_ptr& failure) {
    building_.cancel();
    QVBoxLayout* column = addCard(layout, this);
    column->addWidget(buildFriendlyErrorBox(failure, column->parentWidget()));
}

void DueTodayCard::buildEmpty(QVBoxLayout* layout) {
    building_.cancel();
    QVBoxLayout* column = addCard(layout, this);
    auto* empty = new EmptyState(Glyph::taskAlt, QStringLiteral("مفيش أقساط مستحقة النهاردة"),
                                 QStringLiteral("كل حاجة تمام. لما ييجي ميعاد أي قسط هيظهر هنا."),
                                 nullptr, column->parentWidget());
    empty->setObjectName(QStringLiteral("dueEmpty"));
    column->addWidget(empty);
}

// Gathers everything the tiles are drawn from into one comparable value. Whatever affects the look
// of the card belongs in here, or updateData() would take an outdated card for a current one.
DueTodayCard::Shown DueTodayCard::wanted() {
    Shown out;
    out.page = *dueTodayCardProvider(scope()).state().value();
    // The current day is part of the snapshot because tiles show how an installment stands
    // relative to today; once the day changes, the snapshots differ even if no row did.
    out.today = today();
    out.privacy = privacyModeProvider(scope()).get();
    // Settings that are not loaded leave the three fields at their defaults; when they arrive, the
    // snapshot differs and the tiles are built with the real texts.
    if (const AppSettings* settings = settingsProvider(scope()).currentValue()) {
        out.reminderOff = settings->whatsappReminderOff;
        out.businessName = settings->businessName;
        out.reminder = settings->whatsappReminder;
    }
    return out;
}

// Returns true when the card on screen is right, either because nothing it draws has changed or
// because the change was made in place; false asks for a full build through buildData().
bool DueTodayCard::updateData() {
    Shown now = wanted();
    if (shown_ && *shown_ == now) return true;
    return takeNewMonths(std::move(now));
}

namespace {

// Takes a widget of the card out of it for good: hidden at once, deleted now when the running
// code allows it, else on a later turn; the focus inside it stays on the card.
void retireFromCard(QWidget* widget, QWidget* card) {
    if (!widget) return;
    // The focus is moved before the widget is hidden, since Qt would otherwise pass it on to the
    // next widget in the tab order, possibly outside the card.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == widget || widget->isAncestorOf(focused)))
        card->setFocus(Qt::OtherFocusReason);
    widget->hide();
    if (deletableInTurn(widget)) {
        delete widget;
    } else {
        // Taking it out of its parent at once means that searches through the card's children no
        // longer find it, although the object itself lives until the event loop deletes it.
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

}  // namespace

void DueTodayCard::buildData(QVBoxLayout* layout) {
    QVBoxLayout* column = addCard(layout, this);
    QWidget* content = column->parentWidget();
    // The snapshot is taken first because every tile is made from shown_, not from the provider.
    // Staged tiles added in later turns thus come from the same page as the first ones.
    shown_ = wanted();
    // The records of the previous build point at widgets of the old column, so they are all reset
    // before the new column gets its first tile.
    placed_.clear();
    cardColumn_ = column;
    cardContent_ = content;
    moreDivider_ = more_ = nullptr;
    const auto& page = shown_->page;
    const std::vector<DueEntry>& entries = page.rows;

    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Space::l, Space::lNudge, Space::l, Space::lNudge);
    headerRow->setSpacing(Space::mNudge);
    auto* iconBox = makeLabel(QString(), TextToken::heading, QColor::fromRgb(AppColor::darkNavy),
                              header, {.wrap = false, .alignment = Qt::AlignCenter});
    iconBox->setFixedSize(IconSize::badge, IconSize::badge);
    iconBox->setPixmap(
        glyphPixmap(Glyph::alarm, IconSize::l, QColor::fromRgb(AppColor::warningAmber)));
    setBoxLook(iconBox, {.fill = rgb(AppColor::paleAmber), .radius = Radius::badge});
    headerRow->addWidget(iconBox);
    headerRow->addWidget(makeLabel(QStringLiteral("محتاج تحصيل"), TextToken::heading,
                                   QColor::fromRgb(AppColor::darkNavy), header, {.wrap = false}),
                         1);
    // The pill counts all due installments, not just the tiles on the card, so it can be higher
    // than shownLimit.
    auto* pill =
        makeLabel(countText(page.total), TextToken::countPill, QColor::fromRgb(AppColor::white),
                  header, {.name = "duePill", .wrap = false});
    pill->setAlignment(Qt::AlignCenter);
    pill->setMinimumWidth(IconSize::smallButton);
    setBoxLook(pill, {.fill = rgb(AppColor::darkNavy),
                      .radius = Radius::l,
                      .padX = Space::mNudge,
                      .padY = Space::xxs});
    pill_ = pill;
    headerRow->addWidget(pill);
    column->addWidget(header);
    column->addWidget(makeDivider(content));

    // The months are built a few at a time (the first at once): forty tiles in one turn would
    // hold the window; each fades in after the one above it anyway.
    const std::size_t shown = std::min<std::size_t>(entries.size(), shownLimit);
    // The first callback returns the widget it has just added for each index, and the second runs
    // after the last tile, so the button for the rest ends up at the bottom.
    building_.start(
        shown, [this](std::size_t i) { return addDueTile(i); }, [this] { placeMoreButton(); });
}

// Brings the divider and the button for the remaining installments in line with the total. It runs
// at the end of a staged build and after an in-place change, so it has to handle a button that is
// missing, already there or no longer needed.
void DueTodayCard::placeMoreButton() {
    if (!cardColumn_ || !cardContent_) return;
    const std::int64_t total = shown_->page.total;
    // With exactly shownLimit installments everything fits and no button is needed. With
    // shownLimit + 3 the button names 3. The retired pointers may be null here, which
    // retireFromCard() accepts.
    if (total <= shownLimit) {
        retireFromCard(moreDivider_, this);
        retireFromCard(more_, this);
        return;
    }
    const QString text = QStringLiteral("شوف الباقي (") + countText(total - shownLimit) +
                         QStringLiteral(") في شاشة التحصيل");
    // An existing button is kept and appended again with its new count. takeNewMonths() has taken
    // it and its divider out of the column before this call, so adding them puts them below the
    // last month.
    if (auto* shownMore = qobject_cast<QPushButton*>(more_.data())) {
        shownMore->setText(text);
        cardColumn_->addWidget(moreDivider_);
        cardColumn_->addWidget(shownMore);
        return;
    }
    auto* more = new QPushButton(text, cardContent_);
    more->setObjectName(QStringLiteral("dueMoreButton"));
    more->setProperty("variant", QStringLiteral("text"));
    more->setIcon(glyphIcon(Heading::forward, IconSize::s, QColor::fromRgb(AppColor::darkNavy)));
    more->setIconSize(QSize(IconSize::s, IconSize::s));
    setIconAfterText(more);
    connect(more, &QPushButton::clicked, more,
            routeOpener([](AppScope& scope, QWidget* from) { openCollect(scope, from); }));
    moreDivider_ = makeDivider(cardContent_);
    more_ = more;
    cardColumn_->addWidget(moreDivider_);
    cardColumn_->addWidget(more);
}

// Builds the widget for one row of shown_, so i must be a valid index into the page held there. It
// does not add the result to the column; the callers do, since they place it in different ways.
FadeInItem* DueTodayCard::makeDueItem(std::size_t i) {
    const DueEntry& e = shown_->page.rows[i];
    const ScheduleRow row = scheduleRowFromInstallmentRow(e.row);
    const std::optional<QString> phone = contactPhoneOf(e.customer);
    // The text is composed now rather than at the tap. It stays correct because a change of the
    // template, the business name or the row alters the snapshot and leads to a new tile.
    const QString message =
        shown_->reminderOff
            ? QString()
            : fillReminderTemplate(installmentRemaining(row), shown_->businessName, e.customer.name,
                                   row.dueDate, row.number, shown_->reminder);
    QPointer<QWidget> self(this);
    InstallmentTile::Options options;
    options.title = e.customer.name;
    // The callbacks hold copies of the id, phone and message, as the entry they come from goes
    // away when shown_ is replaced while a kept tile lives on.
    options.onTap = [guarded = QPointer<AppScope>(&scope()), self, contractId = e.contract.id] {
        if (guarded && self) openCollect(*guarded, self, contractId);
    };
    options.onCall = [self, phone] {
        // Success is silent; a failure is reported only while the card still exists, and the phone
        // goes along so that the number can be copied.
        if (auto failure = dialPhone(phone); failure && self)
            reportContactFailure(self, *failure, phone);
    };
    options.onWhatsApp = [self, phone, message] {
        if (auto failure = openWhatsAppReminder(message, phone); failure && self)
            reportContactFailure(self, *failure, phone);
    };
    auto* tile = new InstallmentTile(row, shown_->today, options);
    tile->setProperty("contractId", static_cast<qlonglong>(e.contract.id));
    // Runs once the tile has created its labels. Switching privacy mode changes the snapshot and
    // rebuilds the card, so the masking never has to be undone on a tile.
    if (shown_->privacy) maskAmountsIn(tile);
    // The month keeps off the card's edges, as the header above it does.
    auto* padded = new QWidget(cardContent_);
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(Space::l, Space::xxs, Space::l, Space::xxs);
    paddedLayout->addWidget(tile);
    return new FadeInItem(static_cast<int>(i), padded, cardContent_);
}

// Adds row i at the end of the column and records it, so the calls must come in rising order from
// 0: afterwards placed_[i] holds the widgets of rows[i], on which takeNewMonths() relies.
QWidget* DueTodayCard::addDueTile(std::size_t i) {
    Placed placed;
    // The divider stands above its tile and the first tile has none, so n tiles have n - 1
    // dividers.
    if (i > 0) {
        placed.divider = makeDivider(cardContent_);
        cardColumn_->addWidget(placed.divider);
    }
    placed.item = makeDueItem(i);
    cardColumn_->addWidget(placed.item);
    placed_.push_back(placed);
    return placed.item;
}

// Moves the card to a new page while reusing the tiles that did not change. All reasons to decline
// are checked before the first widget is touched, so a false return leaves the card intact for the
// full build that follows; past the last check it always completes.
bool DueTodayCard::takeNewMonths(Shown now) {
    // While the staged build runs, placed_ covers just part of the rows and building_ would go on
    // adding tiles by old indices, so an in-place change has to be declined.
    if (!shown_ || building_.running() || !cardColumn_ || !cardContent_ || !pill_) return false;
    const std::vector<DueEntry>& before = shown_->page.rows;
    const std::vector<DueEntry>& after = now.page.rows;
    const std::size_t count = std::min<std::size_t>(after.size(), shownLimit);
    // An empty page needs a different slot, and if the number of tiles does not match the old
    // rows, the pairing of placed_[i] with before[i] cannot be trusted.
    if (count == 0 || placed_.size() != std::min<std::size_t>(before.size(), shownLimit))
        return false;
    // Everything but the months themselves as it was.
    Shown sameMonths = now;
    // With the old page put into the new snapshot, the comparison sees only the other fields. A
    // change of day, privacy or reminder settings affects every tile, so it calls for a full
    // build.
    sameMonths.page = shown_->page;
    if (!(sameMonths == *shown_)) return false;
    // Each month of the new page that is on the card as it is now keeps its widgets.
    QHash<std::int64_t, std::size_t> placedOf;
    // Maps each row id to its old position. Should an id occur twice, the later position replaces
    // the earlier one, and the stays flags below prevent one widget from being used for two rows.
    for (std::size_t i = 0; i < placed_.size(); ++i) placedOf.insert(before[i].row.id, i);
    std::vector<std::optional<std::size_t>> kept(count);
    std::vector<bool> stays(placed_.size(), false);
    std::size_t fresh = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const auto found = placedOf.constFind(after[j].row.id);
        // The id finds the candidate, but the entire entry must be equal and its widget alive.
        // With old rows A, B, C and new rows B, C changed, D, only B is kept: fresh becomes 2, and
        // the widgets of A and the old C are retired.
        if (found != placedOf.cend() && !stays[*found] && before[*found] == after[j] &&
            placed_[*found].item) {
            kept[j] = *found;
            stays[*found] = true;
        } else {
            ++fresh;
        }
    }
    // Too many new tiles in one turn would block the window, so beyond the limit the staged full
    // build takes over.
    if (fresh > inPlaceLimit) return false;

    // Out of the column (kept in the card, shown) until they go back in the new order.
    std::vector<QPointer<QWidget>> spareDividers;
    // Everything leaves the column because addWidget() only appends, and re-adding in the new
    // order is how the tiles are sorted. Each widget is taken out of the layout before it may be
    // deleted. Dividers look alike, so all of them go into a pool.
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        if (placed_[i].divider) cardColumn_->removeWidget(placed_[i].divider);
        if (placed_[i].item) cardColumn_->removeWidget(placed_[i].item);
        if (placed_[i].divider) spareDividers.push_back(placed_[i].divider);
        if (!stays[i]) retireFromCard(placed_[i].item, this);
    }
    // The button and its divider leave as well, or the months added again below would end up after
    // them.
    if (moreDivider_) cardColumn_->removeWidget(moreDivider_);
    if (more_) cardColumn_->removeWidget(more_);

    std::vector<Placed> old = std::move(placed_);
    placed_.clear();
    // From here on shown_ holds the new page, which makeDueItem(j) needs. The references before
    // and after must not be used past this point: the first now sees the new rows and the second a
    // moved-from list.
    shown_ = std::move(now);
    std::vector<QWidget*> built;
    for (std::size_t j = 0; j < count; ++j) {
        Placed placed;
        // Dividers come from the pool until it is empty. Going from 3 tiles to 5 reuses 2 dividers
        // and makes 2 new ones; going from 5 to 3 leaves 2 over for the clean-up after the loop.
        if (j > 0) {
            if (!spareDividers.empty()) {
                placed.divider = spareDividers.back();
                spareDividers.pop_back();
            } else {
                placed.divider = makeDivider(cardContent_);
                built.push_back(placed.divider);
            }
            cardColumn_->addWidget(placed.divider);
        }
        // kept[j] is a position in the old list, hence the lookup in old and not in placed_, which
        // is being filled in the new order.
        if (kept[j]) {
            placed.item = old[*kept[j]].item;
        } else {
            FadeInItem* item = makeDueItem(j);
            // Taken into a card already on screen, it stands at once as the months around it.
            item->standAtOnce();
            placed.item = item;
            built.push_back(item);
        }
        cardColumn_->addWidget(placed.item);
        placed_.push_back(placed);
    }
    // Dividers left over after the list became shorter are still children of the card and visible,
    // so they have to be retired explicitly.
    for (const QPointer<QWidget>& divider : spareDividers) retireFromCard(divider, this);
    placeMoreButton();
    // Qt shows a widget added to a layout that is already on screen only in a later turn.
    // Polishing and showing the new ones here makes them appear together with the kept tiles
    // instead of a moment later.
    for (QWidget* w : built) {
        w->ensurePolished();
        w->show();
    }
    // The pill belongs to the header, which an in-place change leaves alone, so its number is
    // updated separately.
    if (auto* pill = qobject_cast<QLabel*>(pill_.data()))
        pill->setText(countText(shown_->page.total));
    return true;
}

// Returns the first descendant of root whose tourKey equals the key, or null if there is none. The
// root itself is not tested, and neither is visibility, so a hidden widget can be returned.
QWidget* findTourTarget(QWidget* root, const QString& key) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->property("tourKey").toString() == key) return w;
    }
    return nullptr;
}
