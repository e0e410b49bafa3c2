#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "customers/CustomerGrading.h"
#include "kit/ProviderView.h"
#include "kit/StatusColors.h"
#include "shell/Providers.h"

class AppScope;
class QLabel;

// One customer's grade and its reason, from customerScoreProvider: the last score stays while a
// reload runs or after one failed; no space at all before the first score and for a customer
// without contracts.
class CustomerGradeCard : public ProviderView {
  public:
    CustomerGradeCard(AppScope& scope, std::int64_t customerId, QWidget* parent = nullptr);
    const std::optional<CustomerScore>& score() const { return kept_; }

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildEmpty(QVBoxLayout*) override {}
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}
    void afterRebuild() override;

  private:
    std::shared_ptr<FutureProvider<CustomerScore>> provider_;
    std::optional<CustomerScore> kept_;
};
