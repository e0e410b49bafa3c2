#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "home/HomeProviders.h"
#include "home/HomeQueries.h"
#include "kit/BatchedBuild.h"
#include "kit/ProviderView.h"

class AppScope;
class FadeInItem;
class QVBoxLayout;

// ---- Phone actions of the due-today card ----

// Copies the number (when dialable) and shows the failure in a red snack bar.
void reportContactFailure(QWidget* context, const QString& failure,
                          const std::optional<QString>& phone);

// ---- Texts of the cards ----

// maskMoneyIn over every label under the widget.
void maskAmountsIn(QWidget* widget);

// ---- The sections ----

// A section of the home: a provider-backed view of the root scope's providers that takes no
// room while it shows nothing.
class HomeSection : public ProviderView {
  public:
    HomeSection(AppScope& scope, QWidget* parent);

  protected:
    AppScope& scope() const { return *scope_; }
    void afterRebuild() override;
    // Runs the opener of a screen (kit/RouteOpeners.h) from this section, while the section and
    // the scope live.
    std::function<void()> routeOpener(std::function<void(AppScope&, QWidget*)> open);

  private:
    QPointer<AppScope> scope_;
};

// The blocked lookup sync, for a user who may change the settings.
class LookupBlockedBanner : public HomeSection {
  public:
    LookupBlockedBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
};

// The days without a backup, from a week on.
class NoBackupBanner : public HomeSection {
  public:
    NoBackupBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
};

// A newer version of the program, with its download link when the settings give one.
class UpdateBanner : public HomeSection {
  public:
    UpdateBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
};

// The period chips, the money collected in the period and its due and overdue figures; nothing
// in privacy mode.
class IncomeCard : public HomeSection {
  public:
    IncomeCard(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;

  private:
    // The calendar chip and the period chips.
    QWidget* buildDayPicker(const HomePeriodSelection& selection, QWidget* parent);
    // The period whose chip was selected when the chips were last built: a chip built anew
    // fades from that look to its own.
    std::optional<HomePeriod> shownPeriod_;
    // The period of the figures last built: back from another page the card shows them while
    // they load again, a new period waits for its own.
    std::optional<HomePeriodSelection> figuresPeriod_;
};

// The customers one or two months from the end of a contract, for a user who may sell.
class NearFinishingSection : public HomeSection {
  public:
    NearFinishingSection(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
};

// The action tiles and, last, the menu grid.
class QuickActions : public HomeSection {
  public:
    QuickActions(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void buildData(QVBoxLayout* column) override;

  private:
    // The action tiles the user may use, each fading in after the one above; answers how many.
    int addActionTiles(QVBoxLayout* layout);
    // The menu grid, two tiles a row, fading in as the tile at fadeIndex would.
    void addMenuGrid(QVBoxLayout* layout, int fadeIndex);
};

// The months due today or earlier, each with its call and chat buttons.
class DueTodayCard : public HomeSection {
  public:
    DueTodayCard(AppScope& scope, QWidget* parent = nullptr);
    static constexpr int shownLimit = dueTodayCardRows;

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildEmpty(QVBoxLayout* column) override;
    // The rows on screen stay when nothing they show has changed (another settings record, a
    // reload with the same rows): building them again is the costliest work of the home. When
    // only some months changed (a payment), the others stay and the new ones are built in place.
    bool updateData() override;

  private:
    // Everything the rows are built from.
    struct Shown {
        DueRowsPage page;
        QDateTime today;
        bool privacy = false;
        bool reminderOff = false;
        QString businessName;
        QString reminder;
        bool operator==(const Shown&) const = default;
    };
    // The widgets of a month on the card: its item and the divider above it (none above the
    // first month).
    struct Placed {
        QPointer<QWidget> divider;
        QPointer<QWidget> item;
    };
    // New months of a page taken in place at most; more are built afresh a few at a time.
    static constexpr std::size_t inPlaceLimit = 6;
    Shown wanted();
    // The item of one month of the page shown (not yet in the column).
    FadeInItem* makeDueItem(std::size_t i);
    // One month of the page shown, after the ones above it.
    QWidget* addDueTile(std::size_t i);
    // The rest button under the months, or its new count, or none when every month is shown.
    void placeMoreButton();
    // The card's months for a page that differs from the one shown only in its months: false
    // (and nothing changed) when more than that differs or too many months are new.
    bool takeNewMonths(Shown now);
    std::optional<Shown> shown_;
    std::vector<Placed> placed_;
    QPointer<QVBoxLayout> cardColumn_;
    QPointer<QWidget> cardContent_;
    QPointer<QWidget> pill_;
    QPointer<QWidget> moreDivider_;
    QPointer<QWidget> more_;
    BatchedBuild building_{this};
};

// The widget under root that carries the tour key (the "tourKey" property), or null.
QWidget* findTourTarget(QWidget* root, const QString& key);
