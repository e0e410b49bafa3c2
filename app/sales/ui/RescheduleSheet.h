#pragma once

#include <QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/ContractBundle.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;

// "الباقي هيتجدول إزاي؟": what a customer still owes spread over 1, 2, 3, 4, 6 or 12 new months,
// with the new installment, the last one and the late fees that go with the old overdue months.
// Its save asks again that the user may edit contracts and that this computer may write.
class RescheduleSheet : public ProviderView {
  public:
    RescheduleSheet(AppScope& scope, std::int64_t contractId, std::int64_t remaining,
                    QWidget* parent = nullptr);
    std::int64_t months() const { return months_; }
    bool isSaving() const { return saving_; }
    void storePickedMonths(std::int64_t months);
    QCoro::Task<void> submitReschedule();
    void closeWithFalse();
    // Told the months the remainder was spread over, once the reschedule is written.
    std::function<void(std::int64_t months)> onRescheduled;

    // The preview of the chosen months: the new installment, the last one and the waived fees.
    struct Preview {
        std::int64_t next = 0;
        std::int64_t last = 0;
        std::int64_t waivedFees = 0;
    };
    Preview preview() const;

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;

  private:
    QWidget* buildNewInstallmentCard(const Preview& p);
    void addRescheduleNotices(QVBoxLayout* column, const Preview& p);
    void addRescheduleButtons(QVBoxLayout* column);

    AppScope& scope_;
    std::int64_t contractId_;
    std::int64_t remaining_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    std::int64_t months_ = 1;
    bool saving_ = false;
    bool saved_ = false;
};

// Shows the sheet over context; true after a reschedule, false when the user chose "مش دلوقتي",
// dismissed the sheet or the contract was gone.
QCoro::Task<bool> openRescheduleSheet(AppScope& scope, QWidget* context, std::int64_t contractId,
                                      std::int64_t remaining);
// The same sheet, answering the months the remainder was spread over, or none.
QCoro::Task<std::optional<std::int64_t>> rescheduleThroughSheet(AppScope& scope, QWidget* context,
                                                                std::int64_t contractId,
                                                                std::int64_t remaining);
