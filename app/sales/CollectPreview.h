#pragma once

// What the collect page tells before anything is saved: how the typed amount reads, what it
// will do to the schedule (from the same allocatePayment the posting runs) and what the
// confirm button says. Pure: no storage, no widgets.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Allocation.h"
#include "engine/ContractBundle.h"
#include "engine/ScheduleRow.h"

struct ContractStats;

// How the amount text reads. Only a text that reads exactly nought is zero: a text that does
// not read as money, or reads as less than one piaster without being nought, is unreadable.
struct CollectAmount {
    enum class Kind { blank, unreadable, zero, money };
    Kind kind = Kind::blank;
    std::int64_t piasters = 0;  // above 0 only for money
    bool isMoney() const { return kind == Kind::money; }
};
CollectAmount readCollectAmount(const QString& text);

// What an amount of 0 does to the next month.
enum class MissedDecision { pending, writeOff };

// The colours of a notice or of the confirm button, by meaning.
enum class CollectTone { success, warning, danger, info };

struct CollectNotice {
    CollectTone tone = CollectTone::info;
    QString text;
    bool operator==(const CollectNotice&) const = default;
};

// The amount the page starts with: what is overdue on months not marked missed, else what the
// next month still asks, else 0.
std::int64_t initialCollectAmount(const ContractStats& stats);

// Where a surplus went besides the payment's own month: paid into other months (missed months
// and months already due), and how many of the last months it lowered.
struct SurplusSpread {
    std::int64_t paidIn = 0;
    int monthsLowered = 0;
};
SurplusSpread surplusSpreadOf(const Schedule& before, const PaymentAllocation& after);

// The page's explanation of the amount under the field; nothing while the text is blank or
// unreadable. noteBlank: the note field holds only white space. paymentDay: the day the payment
// will be dated, so the allocation is the one the posting will make.
std::vector<CollectNotice> collectPreview(const CollectAmount& amount, MissedDecision decision,
                                          const Schedule& rows, const ContractStats& stats,
                                          bool noteBlank, const QDateTime& paymentDay);

// The confirm button of the page.
struct ConfirmBarState {
    QString label;
    QString secondLine;  // empty: none
    CollectTone tone = CollectTone::warning;
    bool enabled = false;
};
// lateFeeTaken: the fee total when the user takes it, else 0; it is added only to money.
ConfirmBarState confirmBarState(const CollectAmount& amount, MissedDecision decision,
                                std::int64_t lateFeeTaken, bool saving);

// The last month (in schedule order) whose note is still pending, or none.
std::optional<ScheduleRow> pendingNoteRow(const Schedule& rows);

// The first and last day a payment may be dated: 1 January 2015 and today.
QDateTime firstPaymentDay();
bool isPaymentDayAllowed(const QDateTime& day, const QDateTime& today);

// The month the collect page's note section writes on and its promise block shows: the open
// month holding a promise, else the next month.
std::optional<ScheduleRow> promiseTargetOf(const ContractBundle& bundle);
