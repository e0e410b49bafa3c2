#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "customers/CustomerFileData.h"
#include "data/Rows.h"
#include "kit/ProviderView.h"
#include "sales/DueRows.h"
#include "sales/SalesProviders.h"
#include "shell/Providers.h"

class AppScope;
class CollectPaymentPage;
class DueRowsList;
class QLineEdit;
class QTimer;

// One customer of the search results: a tile per contract that still asks something (the
// contract's item and what remains, red when something is overdue), or one tile "مفيش عليه
// أقساط" that opens the customer's file. While his file loads, and when it fails, his name alone.
class CustomerPickTile : public ProviderView {
  public:
    using Pick = std::function<void(std::int64_t contractId)>;
    CustomerPickTile(AppScope& scope, const Customer& customer, Pick pick,
                     QWidget* parent = nullptr);
    std::int64_t customerId() const { return customer_.id; }

  protected:
    ViewState state() override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildData(QVBoxLayout* column) override;

  private:
    void addNameOnly(QVBoxLayout* column);

    AppScope& scope_;
    Customer customer_;
    Pick pick_;
    std::shared_ptr<FutureProvider<CustomerFileData>> file_;
};

// Today's due months of every customer, as one list that builds only the rows on screen.
class TodayDueView : public ProviderView {
  public:
    using Pick = std::function<void(std::int64_t contractId)>;
    TodayDueView(AppScope& scope, Pick pick, QWidget* parent = nullptr);
    DueRowsList* list() const;

  protected:
    ViewState state() override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildEmpty(QVBoxLayout* column) override;
    void buildData(QVBoxLayout* column) override;

  private:
    AppScope& scope_;
    Pick pick_;
    QPointer<DueRowsList> list_;
    // Today's due months, held for as long as the picker shows them.
    std::shared_ptr<FutureProvider<SharedDueRows>> rows_;
};

// The customers found for one search text, one pick tile each.
class CustomerSearchView : public ProviderView {
  public:
    using Pick = std::function<void(std::int64_t contractId)>;
    CustomerSearchView(AppScope& scope, const QString& text, Pick pick, QWidget* parent = nullptr);
    QString searchText() const { return text_; }

  protected:
    ViewState state() override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildEmpty(QVBoxLayout* column) override;
    void buildData(QVBoxLayout* column) override;

  private:
    AppScope& scope_;
    QString text_;
    Pick pick_;
    std::shared_ptr<FutureProvider<FoundCustomers>> results_;
};

// "استلام قسط": without a contract the customer picker "مين اللي دفع؟" (a search by name or
// phone, and today's due months while nothing is typed); with one, or once one is picked, the
// payment page of that contract. A user who may not record payments sees the blocked page.
class CollectScreen : public ProviderView {
  public:
    static constexpr int debounceMs = 300;
    CollectScreen(AppScope& scope, std::optional<std::int64_t> contractId,
                  QWidget* parent = nullptr);

    std::optional<std::int64_t> chosenContract() const { return chosen_; }
    void chooseContract(std::int64_t contractId);
    // Back from the payment page to the picker (only when the screen opened on the picker).
    void backToPicker();
    QString searchText() const { return searchText_; }
    CollectPaymentPage* paymentPage() const;
    QLineEdit* searchField() const { return field_; }

  protected:
    bool updateData() override;
    void buildData(QVBoxLayout* column) override;

  private:
    QWidget* buildPicker();
    void onSearchEdited(const QString& text);
    void showResults();

    AppScope& scope_;
    const bool openedWithContract_;
    std::optional<std::int64_t> chosen_;
    QString fieldText_;
    QString searchText_;
    QTimer* debounce_;
    std::optional<bool> builtAllowed_;
    std::optional<std::int64_t> builtChosen_;
    QPointer<QLineEdit> field_;
    QPointer<QWidget> results_;
    QPointer<CollectPaymentPage> page_;
};
