#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "data/Enums.h"
#include "data/Rows.h"
#include "kit/BatchedBuild.h"
#include "kit/ProviderView.h"
#include "sales/RecordSale.h"

class AppScope;
class QLabel;
class SaveButton;

// A sale paid in full on the spot: the customer, the device, its cost and price and how the
// customer paid; saving records a completed cash contract and leads to the customer's file.
// On opening, the cards under the customer's are built from the next turn on
// (kit/BatchedBuild.h), so that the customer list shows first.
class CashSaleScreen : public ProviderView {
  public:
    explicit CashSaleScreen(AppScope& scope, QWidget* parent = nullptr);
    PlanResult plan() const;
    bool canSave() const;
    bool isSaving() const { return saving_; }
    QCoro::Task<> saveCashSale();

  protected:
    bool updateData() override;
    void buildData(QVBoxLayout* column) override;

  private:
    // Builds the screen again from its state on the next turn (a step, a choice, a picker).
    void restructure() {
        restructure_ = true;
        scheduleRebuild();
    }
    bool restructure_ = false;
    void refresh();
    QWidget* buildCustomerCard();
    // The cards under the customer's, the profit banner and the save button; built at once
    // or a part a turn (see buildParts).
    QWidget* buildDeviceCard();
    QWidget* buildFiguresCard();
    QWidget* buildMethodPicker();
    QWidget* buildCustomerNoteCard();
    QWidget* buildProfitAndSave(QVBoxLayout* column);
    void buildParts(std::vector<std::function<QWidget*()>> parts, std::uint64_t build);
    // A text field whose every change is written to target and refreshes the figures.
    QWidget* boundTextField(const QString& label, const QString& hint, QString* target,
                            const char* name, bool multi = false);

    QPointer<AppScope> scope_;
    std::optional<Customer> picked_;
    bool newCustomerMode_ = false;
    NewCustomerFields customer_;
    QString searchText_;
    QString deviceName_, deviceSerial_, costText_, priceText_;
    QDateTime saleDate_;
    PaymentMethod method_ = PaymentMethod::cash;
    bool saving_ = false;
    bool saved_ = false;
    std::optional<bool> builtAllowed_;
    QWidget* warnings_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    SaveButton* save_ = nullptr;
    // Once the opening build has been started, later builds (after a choice) are made whole.
    bool builtWhole_ = false;
    std::uint64_t builds_ = 0;
    BatchedBuild building_{this};
};
