#pragma once

#include <QCoroTask>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "customers/CustomerFileData.h"
#include "kit/BatchedBuild.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;
class AnimatedNumberText;
class CustomerNoteBlock;
class IdCardPhotosStatus;
class QPushButton;
class QScrollArea;
struct SectionColumn;

// "ملف العميل": one customer's page. Four tabs over the figures of customerFileProvider: the
// summary (balance, grade, personal data, identity-card photos, profit, contract cards, note and
// the deletion of a customer without contracts), the goods, the schedule of every contract and
// the payments with the undo of each contract's newest one. The floating "استلم قسط" leads to
// the collect page. A reload keeps the selected tab, the scroll position, the note being typed
// and the photo section. A tab is built a card at a time over a few turns (kit/BatchedBuild.h),
// its first cards at once; the schedule's months and the payments are long lists
// (CustomerFileLists.h), a list per card.
class CustomerFileScreen : public ProviderView {
  public:
    enum Tab { summaryTab = 0, goodsTab = 1, scheduleTab = 2, paymentsTab = 3 };

    CustomerFileScreen(AppScope& scope, std::int64_t customerId, QWidget* parent = nullptr);
    ~CustomerFileScreen() override;
    std::int64_t customerId() const { return customerId_; }
    int selectedTab() const { return selectedTab_; }
    // True while the shown tab's cards are still being built, a few a turn.
    bool isBuildingTab() const { return building_.running(); }
    void selectTab(int tab);
    bool isProfitRevealed() const { return profitRevealed_; }
    // A tap on the profit card: hides the figures, or shows them once the profit lock lets it.
    QCoro::Task<void> toggleProfit();
    // The deletion of a customer without contracts, after its confirmation.
    QCoro::Task<void> confirmDeleteCustomer();
    // The undo of a contract's newest payment, after its confirmation.
    QCoro::Task<void> confirmUndoPayment(Payment payment);
    // The sheet of one month of the schedule tab.
    QCoro::Task<void> openMonth(std::int64_t contractId, std::int64_t rowNumber);
    QPushButton* collectButton() const { return collect_; }

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    bool updateData() override;
    void afterRebuild() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // One piece of a tab, built on its turn: it puts its widget where it belongs in the tab and
    // gives it back.
    using TabPart = std::function<QWidget*()>;
    // The data a tab is being built from.
    using FileSnapshot = std::shared_ptr<const CustomerFileData>;

    const CustomerFileData* data() const;
    void addAppBar(QVBoxLayout* column, const CustomerFileData* data);
    void refreshTabs();
    // Builds the selected tab anew, and brings it back to scrollBack_ once it is whole.
    void fillTab();
    QWidget* addToTab(QWidget* widget);
    static QWidget* addToSection(const std::shared_ptr<SectionColumn>& section, QWidget* widget);
    void fillSummary(std::vector<TabPart>& parts, const FileSnapshot& d);
    void fillGoods(std::vector<TabPart>& parts, const FileSnapshot& d);
    void fillSchedule(std::vector<TabPart>& parts, const FileSnapshot& d);
    void fillPayments(std::vector<TabPart>& parts, const FileSnapshot& d);
    QWidget* balanceCard(const CustomerFileData& d);
    QWidget* personalCard(const Customer& c);
    QWidget* profitCard(const CustomerFileData& d);
    void addContractsCard(std::vector<TabPart>& parts, const FileSnapshot& d);
    QWidget* deleteCard();
    QWidget* itemCard(const ContractBundle& bundle);
    static void addScheduleActions(const SectionColumn& section, const ContractBundle& bundle,
                                   const QPointer<CustomerFileScreen>& self);
    void placeCollectButton();
    // Takes the widgets that outlive a reload out of the tab's column before it is cleared.
    void keepLongLived();

    AppScope& scope_;
    std::int64_t customerId_;
    std::shared_ptr<FutureProvider<CustomerFileData>> file_;
    int selectedTab_ = summaryTab;
    bool profitRevealed_ = false;
    bool deleting_ = false;
    bool deleted_ = false;
    QWidget* appBar_ = nullptr;
    QWidget* tabs_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* tabColumn_ = nullptr;
    QPushButton* collect_ = nullptr;
    // Kept across reloads: the note being typed and the photo section (rebuilt only when the
    // customer's national id or card photos changed).
    QPointer<CustomerNoteBlock> note_;
    QPointer<IdCardPhotosStatus> photos_;
    Customer photosCustomer_;
    // The last figures shown, for the animations from the old value to the new one.
    std::optional<std::int64_t> shownBalance_;
    std::map<std::int64_t, double> shownProgress_;
    std::optional<int> scrollBack_;
    QPointer<QObject> scrollHold_;  // brings the list back to scrollBack_ once it is tall enough
    // A longer share of each turn than the queue's own: every slice lays out and paints the
    // whole tab built so far, so a tab of many cards is whole sooner in fewer, longer slices
    // (each still far from holding the window).
    BatchedBuild building_{this, 12};
};
