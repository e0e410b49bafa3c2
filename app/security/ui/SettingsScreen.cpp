#include "security/ui/SettingsScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/BatchedBuild.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/SettingsProvider.h"
#include "security/ui/AccountCard.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"

SettingsNavTile::SettingsNavTile(char16_t icon, const QString& title, const QString& subtitle,
                                 Opener open, QWidget* parent)
    : QWidget(parent), title_(title), open_(std::move(open)) {
    setObjectName(QStringLiteral("settingsNavTile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new TapSurface([this] { tap(); });
    row->setObjectName(QStringLiteral("navTileRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Space::lNudge, Space::xxs, Space::lNudge, Space::xxs);
    h->setSpacing(Space::lNudge);
    h->addWidget(new IconLabel(icon, IconSize::status, QColor::fromRgb(AppColor::darkNavy), row));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, Space::m, 0, Space::m);
    texts->setSpacing(Space::xxs);
    QLabel* t = makeLabel(title, TextToken::navTileTitle, QColor::fromRgb(AppColor::darkNavy), row,
                          {.name = "navTileTitle", .wrap = false});
    auto* s = new WrapLabel(subtitle, row);
    s->setObjectName(QStringLiteral("navTileSubtitle"));
    s->setWordWrap(true);
    styleText(s, TextToken::rowSubtitle, QColor::fromRgb(AppColor::muted));
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    h->addWidget(
        new IconLabel(Heading::forward, IconSize::xl, QColor::fromRgb(AppColor::muted), row));
    outer->addWidget(new AppCard(row));
}

void SettingsNavTile::tap() {
    if (open_) open_(this);
}

namespace {

// A tile that opens a screen under its title.
SettingsNavTile* routeTile(AppScope& scope, char16_t icon, const QString& title,
                           const QString& subtitle, ScreenOpener open) {
    QPointer<AppScope> guarded(&scope);
    return new SettingsNavTile(icon, title, subtitle, [guarded, open](QWidget* from) {
        if (guarded) open(*guarded, from);
    });
}

}  // namespace

// The body of the settings page: the list of entries the signed-in user may see, built from the
// settings record. A new record with the same entries goes into the sections in place, so their
// fields keep what the user typed.
class SettingsListView : public ProviderView {
  public:
    // Built inside its parent: moving a built list under another parent would polish every
    // one of its widgets again. The first build waits for the next turn of the event loop, when
    // the screen is already in the navigator: taking in a screen with its list built restyles
    // the whole list.
    SettingsListView(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(scope) {
        watch(&settingsProvider(scope));
        watch(&currentUserProvider(scope));
        scheduleRebuild();
    }
    const std::vector<SettingsEntry>& entries() const { return shown_; }

  protected:
    ViewState state() override {
        // A reload keeps the list of the previous record on screen.
        return stateKeepingData(settingsProvider(scope_).state());
    }

    bool updateData() override {
        if (wantedEntries() != shown_) return false;
        const AppSettings& settings = *settingsProvider(scope_).state().valueOrNull();
        for (SettingsSection* s : sections_) s->setSettings(settings);
        return true;
    }

    void buildLoading(QVBoxLayout* column) override {
        forgetList();
        QWidget* spinner = makeSpinner(this);
        spinner->setObjectName(QStringLiteral("settingsLoading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    }

    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override {
        forgetList();
        // Only the error box under the app bar, so the user can go back.
        auto* box = new QWidget(this);
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
        QWidget* error = buildFriendlyErrorBox(failure, box);
        error->setObjectName(QStringLiteral("settingsError"));
        c->addWidget(error);
        c->addStretch(1);
        column->addWidget(box);
    }

    // The list is built a few entries at a time (the first at once, the rest below them over
    // the next turns), so that no turn holds the window long. The entries count as shown once
    // the last is built.
    void buildData(QVBoxLayout* column) override {
        forgetList();
        const ScrollingColumn list = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
        list.scroll->setObjectName(QStringLiteral("settingsList"));
        list.column->addSpacing(Space::s);  // the last entry's gap is 20
        list.column->addStretch(1);
        column->addWidget(list.scroll);
        QVBoxLayout* entries = list.column;
        auto wanted = std::make_shared<std::vector<SettingsEntry>>(wantedEntries());
        building_.start(
            wanted->size(),
            [this, entries, wanted](std::size_t i) -> QWidget* {
                const SettingsEntry entry = (*wanted)[i];
                QWidget* w = buildEntry(entry, *settingsProvider(scope_).state().valueOrNull());
                w->setProperty("settingsEntry", settingsEntryName(entry));
                auto* wrapper = new QWidget;
                wrapper->setObjectName(settingsEntryName(entry));
                auto* wl = new QVBoxLayout(wrapper);
                wl->setContentsMargins(0, 0, 0, 0);
                wl->addWidget(w);
                entries->insertWidget(entries->count() - 2, wrapper);  // before the closing gap
                return wrapper;
            },
            [this, wanted] { shown_ = *wanted; });
    }

  private:
    std::vector<SettingsEntry> wantedEntries() const {
        const AppUser* user = currentUserProvider(scope_).user();
        return visibleSettingsEntries(user != nullptr, user ? user->role : UserRole::employee,
                                      hasPermission(scope_, Permission::manageSettings),
                                      hasPermission(scope_, Permission::manageBackup),
                                      hasPermission(scope_, Permission::viewProfit));
    }

    void forgetList() {
        building_.cancel();
        shown_.clear();
        sections_.clear();
    }

    // The section, or any other widget, of one entry.
    QWidget* buildEntry(SettingsEntry entry, const AppSettings& settings) {
        switch (entry) {
            case SettingsEntry::account:
                return new AccountCard(scope_);
            case SettingsEntry::shopData:
                return section(new ShopDataSection(scope_, settings));
            case SettingsEntry::backup:
                return routeTile(scope_, Glyph::cloudDownload, QStringLiteral("النسخة الاحتياطية"),
                                 QStringLiteral("خد نسخة أو ارجّع نسخة قديمة"), &openBackup);
            case SettingsEntry::employees:
                return routeTile(scope_, Glyph::group, QStringLiteral("الموظفين والصلاحيات"),
                                 QStringLiteral("ضيف موظف وحدد صلاحياته"), &openEmployees);
            case SettingsEntry::profitMethod:
                return section(new ProfitMethodSection(scope_, settings));
            case SettingsEntry::saleDefaults:
                return section(new SaleDefaultsSection(scope_, settings));
            case SettingsEntry::rounding:
                return section(new RoundingSection(scope_, settings));
            case SettingsEntry::lateFee:
                return section(new LateFeeSection(scope_, settings));
            case SettingsEntry::receiptPaper:
                return section(new ReceiptPaperSection(scope_, settings));
            case SettingsEntry::reminderTemplate:
                return routeTile(scope_, Glyph::message, QStringLiteral("رسالة الواتساب"),
                                 QStringLiteral("اكتب تذكير القسط بلهجتك أو وقّفه"),
                                 &openReminderTemplate);
            case SettingsEntry::lookupUpload:
                return section(new LookupUploadSection(scope_, settings));
            case SettingsEntry::lock:
                return section(new LockSection(scope_, settings));
            case SettingsEntry::excelExport:
                // The export's screen asks the right and the profit lock again.
                return routeTile(
                    scope_, Glyph::insertDriveFile, QStringLiteral("تصدير البيانات Excel"),
                    QStringLiteral("كل بياناتك في ملف واحد للمحاسب"), &openExcelExport);
            case SettingsEntry::operationsLog:
                return routeTile(scope_, Glyph::history, QStringLiteral("سجل العمليات"),
                                 QStringLiteral("مين عمل إيه وإمتى"), &openOperationsLog);
            case SettingsEntry::lookupByCode:
                return routeTile(scope_, Glyph::confirmationNumber,
                                 QStringLiteral("استعلام بكود العقد"),
                                 QStringLiteral("اعرف موقف أي عقد من كوده"), &openLookupByCode);
            case SettingsEntry::usageMode:
                return section(new UsageModeSection(scope_, settings));
        }
        return new QWidget;
    }

    QWidget* section(SettingsSection* s) {
        sections_.push_back(s);
        return s;
    }

    AppScope& scope_;
    std::vector<SettingsEntry> shown_;
    std::vector<SettingsSection*> sections_;
    BatchedBuild building_{this};
};

SettingsScreen::SettingsScreen(AppScope& scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The frame first and the list last, each inside its parent when it is made, so that the
    // built list is never moved to another parent.
    auto* inner = new QWidget(this);
    outer->addWidget(inner);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildGradientAppBar(QStringLiteral("الإعدادات")));
    list_ = new SettingsListView(scope, inner);
    col->addWidget(list_, 1);
}

const std::vector<SettingsEntry>& SettingsScreen::entries() const {
    return list_->entries();
}
