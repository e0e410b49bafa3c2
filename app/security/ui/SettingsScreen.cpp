#include "security/ui/SettingsScreen.h"

#include "engine/ui/AuditLogScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/SettingsProvider.h"
#include "security/ui/AccountCard.h"
#include "security/ui/EmployeesScreen.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/ui/AppRoot.h"

namespace {

QColor rgb(QRgb c) {
    return QColor::fromRgb(c);
}

// A page of a screen that a later version of the program brings; the tiles that lead to the
// backup screen, the Excel export, the reminder template, the operations log and the lookup by
// code open it for now.
QWidget* plannedPage(const QString& name) {
    return new PlannedScreenPage(name);
}

}  // namespace

SettingsNavTile::SettingsNavTile(char16_t icon, const QString& title, const QString& subtitle,
                                 PageBuilder page, QWidget* parent)
    : QWidget(parent), title_(title), page_(std::move(page)) {
    setObjectName(QStringLiteral("settingsNavTile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new TapSurface([this] { tap(); });
    row->setObjectName(QStringLiteral("navTileRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 2, 14, 2);
    h->setSpacing(14);
    h->addWidget(new IconLabel(icon, 27, rgb(AppColor::darkNavy), row));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 12, 0, 12);
    texts->setSpacing(2);
    auto* t = new QLabel(title, row);
    t->setObjectName(QStringLiteral("navTileTitle"));
    styleText(t, 18.5, 700, rgb(AppColor::darkNavy));
    auto* s = new QLabel(subtitle, row);
    s->setObjectName(QStringLiteral("navTileSubtitle"));
    s->setWordWrap(true);
    styleText(s, 15, 400, rgb(AppColor::muted));
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    h->addWidget(new IconLabel(forwardArrowGlyph(), 24, rgb(AppColor::muted), row));
    outer->addWidget(new AppCard(row));
}

void SettingsNavTile::tap() {
    if (!page_) return;
    if (Navigator* nav = Navigator::of(this)) nav->push(page_());
}

PlannedScreenPage::PlannedScreenPage(const QString& screenName, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("plannedScreenPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(buildGradientAppBar(screenName));
    auto* label = new QLabel(screenName, this);
    label->setObjectName(QStringLiteral("plannedScreenName"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    styleText(label, 22, 700, rgb(AppColor::muted));
    col->addWidget(label, 1);
}

QString settingsEntryName(SettingsEntry entry) {
    static const char* const names[] = {
        "accountEntry",      "shopDataEntry",      "backupEntry",       "employeesEntry",
        "profitMethodEntry", "saleDefaultsEntry",  "roundingEntry",     "lateFeeEntry",
        "receiptPaperEntry", "reminderEntry",      "lookupUploadEntry", "lockEntry",
        "excelExportEntry",  "operationsLogEntry", "lookupByCodeEntry", "usageModeEntry"};
    return QString::fromLatin1(names[static_cast<int>(entry)]);
}

std::vector<SettingsEntry> visibleSettingsEntries(bool signedIn, UserRole role, bool manageSettings,
                                                  bool manageBackup) {
    using E = SettingsEntry;
    // A manager holds every permission; nobody signed in holds none.
    const bool manager = signedIn && role == UserRole::manager;
    const bool settings = signedIn && (manager || manageSettings);
    const bool backup = signedIn && (manager || manageBackup);
    std::vector<E> out{E::account};
    if (settings) out.push_back(E::shopData);
    if (backup) out.push_back(E::backup);
    if (settings) {
        if (manager) out.push_back(E::employees);
        for (E e :
             {E::profitMethod, E::saleDefaults, E::rounding, E::lateFee, E::receiptPaper,
              E::reminderTemplate, E::lookupUpload, E::lock, E::excelExport, E::operationsLog})
            out.push_back(e);
    }
    out.push_back(E::lookupByCode);
    out.push_back(E::usageMode);
    return out;
}

SettingsScreen::SettingsScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildGradientAppBar(QStringLiteral("الإعدادات")));
    auto* holder = new QWidget;
    bodyLayout_ = new QVBoxLayout(holder);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(holder, 1);
    outer->addWidget(new ScreenNameTag(QStringLiteral("settings"), inner));

    connect(&settingsProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    connect(&currentUserProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    refresh();
}

void SettingsScreen::refresh() {
    const AsyncValue<AppSettings>& state = settingsProvider(scope_).state();
    auto replaceContent = [this](QWidget* w) {
        if (content_) {
            content_->hide();
            content_->deleteLater();
        }
        content_ = w;
        bodyLayout_->addWidget(w);
        w->show();
        built_ = false;
        sections_.clear();
        shown_.clear();
    };
    if (state.hasError()) {
        auto* box = new QWidget;
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(16, 16, 16, 16);
        QWidget* error = buildFriendlyErrorBox(state.error());
        error->setObjectName(QStringLiteral("settingsError"));
        c->addWidget(error);
        c->addStretch(1);
        replaceContent(box);
        return;
    }
    if (!state.hasValue()) {
        if (content_ && content_->objectName() == QLatin1String("settingsLoading")) return;
        auto* spinner = new QWidget;
        spinner->setObjectName(QStringLiteral("settingsLoading"));
        auto* c = new QVBoxLayout(spinner);
        auto* bar = new QProgressBar(spinner);
        bar->setRange(0, 0);
        bar->setMaximumWidth(160);
        c->addWidget(bar, 0, Qt::AlignCenter);
        replaceContent(spinner);
        return;
    }
    buildList(*state.valueOrNull());
}

void SettingsScreen::buildList(const AppSettings& settings) {
    const AppUser* user = currentUserProvider(scope_).user();
    const std::vector<SettingsEntry> wanted =
        visibleSettingsEntries(user != nullptr, user ? user->role : UserRole::employee,
                               hasPermission(scope_, Permission::manageSettings),
                               hasPermission(scope_, Permission::manageBackup));
    if (built_ && wanted == shown_) {
        // The same list: the sections take the new record and keep their fields.
        for (SettingsSection* s : sections_) s->setSettings(settings);
        return;
    }
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    sections_.clear();
    shown_ = wanted;
    built_ = true;

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    AppScope* scope = &scope_;
    for (SettingsEntry entry : wanted) {
        QWidget* w = nullptr;
        SettingsSection* section = nullptr;
        switch (entry) {
            case SettingsEntry::account:
                w = new AccountCard(scope_);
                break;
            case SettingsEntry::shopData:
                w = section = new ShopDataSection(scope_, settings);
                break;
            case SettingsEntry::backup:
                w = new SettingsNavTile(Glyph::cloudDownload, QStringLiteral("النسخة الاحتياطية"),
                                        QStringLiteral("خد نسخة أو ارجّع نسخة قديمة"), [] {
                                            return plannedPage(QStringLiteral("النسخة الاحتياطية"));
                                        });
                break;
            case SettingsEntry::employees:
                w = new SettingsNavTile(0xe7ef, QStringLiteral("الموظفين والصلاحيات"),
                                        QStringLiteral("ضيف موظف وحدد صلاحياته"),
                                        [scope] { return new EmployeesScreen(*scope); });
                break;
            case SettingsEntry::profitMethod:
                w = section = new ProfitMethodSection(scope_, settings);
                break;
            case SettingsEntry::saleDefaults:
                w = section = new SaleDefaultsSection(scope_, settings);
                break;
            case SettingsEntry::rounding:
                w = section = new RoundingSection(scope_, settings);
                break;
            case SettingsEntry::lateFee:
                w = section = new LateFeeSection(scope_, settings);
                break;
            case SettingsEntry::receiptPaper:
                w = section = new ReceiptPaperSection(scope_, settings);
                break;
            case SettingsEntry::reminderTemplate:
                w = new SettingsNavTile(0xe0c9, QStringLiteral("رسالة الواتساب"),
                                        QStringLiteral("اكتب تذكير القسط بلهجتك أو وقّفه"), [] {
                                            return plannedPage(QStringLiteral("رسالة الواتساب"));
                                        });
                break;
            case SettingsEntry::lookupUpload:
                w = section = new LookupUploadSection(scope_, settings);
                break;
            case SettingsEntry::lock:
                w = section = new LockSection(scope_, settings);
                break;
            case SettingsEntry::excelExport:
                // The Excel export runs from this row once the export is part of the program.
                w = new SettingsNavTile(
                    0xe24d, QStringLiteral("تصدير البيانات Excel"),
                    QStringLiteral("كل بياناتك في ملف واحد للمحاسب"),
                    [] { return plannedPage(QStringLiteral("تصدير البيانات Excel")); });
                break;
            case SettingsEntry::operationsLog:
                w = new SettingsNavTile(0xe889, QStringLiteral("سجل العمليات"),
                                        QStringLiteral("مين عمل إيه وإمتى"),
                                        [scope = QPointer<AppScope>(&scope_)]() -> QWidget* {
                                            if (!scope)
                                                return plannedPage(QStringLiteral("سجل العمليات"));
                                            return createOperationsLogScreen(*scope);
                                        });
                break;
            case SettingsEntry::lookupByCode:
                w = new SettingsNavTile(
                    Glyph::confirmationNumber, QStringLiteral("استعلام بكود العقد"),
                    QStringLiteral("اعرف موقف أي عقد من كوده"),
                    [] { return plannedPage(QStringLiteral("استعلام بكود العقد")); });
                break;
            case SettingsEntry::usageMode:
                w = section = new UsageModeSection(scope_, settings);
                break;
        }
        w->setProperty("settingsEntry", settingsEntryName(entry));
        auto* wrapper = new QWidget;
        wrapper->setObjectName(settingsEntryName(entry));
        auto* wl = new QVBoxLayout(wrapper);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->addWidget(w);
        col->addWidget(wrapper);
        if (section) sections_.push_back(section);
    }
    col->addSpacing(8);  // the last entry's gap is 20
    col->addStretch(1);
    scroll->setWidget(new PageBody(list, 760));
    content_ = scroll;
    bodyLayout_->addWidget(scroll);
    scroll->show();
}
