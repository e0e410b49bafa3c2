// The snapshot reader: any text gives a JSON object or fails with the reader's own format or
// type error; every value the undo reads from a snapshot gives a value or one of the program's
// own errors.
#include "FuzzInput.h"
#include "engine/SnapshotJson.h"

namespace sj = snapshotjson;

namespace {

// Runs f and swallows only AppError, the program's own refusal; any other exception goes up
// through LLVMFuzzerTestOneInput and ends the run as a crash. Each read gets an attempt of its
// own, so that a refused value does not keep the ones after it from being read.
template <class F>
void attempt(F&& f) {
    try {
        f();
    } catch (const AppError&) {
    }
}

// The values of one month as the undo restores them.
void readMonth(const RowJson& m) {
    attempt([&] { sj::read<QDateTime>(m, "due"); });
    attempt([&] { sj::read<std::int64_t>(m, "amountDue"); });
    attempt([&] { sj::read<std::int64_t>(m, "orig"); });
    attempt([&] { sj::read<std::int64_t>(m, "paid"); });
    attempt([&] { sj::read<OptDateTime>(m, "paidAt"); });
    attempt([&] { sj::intOrZero(m, "lf"); });
    attempt([&] { sj::read<OptText>(m, "note"); });
    attempt([&] { sj::read<OptDateTime>(m, "woAt"); });
    attempt([&] { sj::read<OptDateTime>(m, "pr"); });
    // These two have no attempt of their own: an AppError from them would reach the attempt around
    // the loop in readSnapshot and skip the months that follow.
    sj::isOne(m, "nd");
    sj::isOne(m, "missed");
}

// Attempts nest here: when a section is refused, its inner reads are skipped but the next section
// still runs. Only what is thrown matters, so the values read are dropped.
void readSnapshot(const RowJson& s) {
    attempt([&] {
        const RowJson& contract = sj::requireObject(s, "contract");
        attempt([&] { sj::read<std::optional<ContractStatusKind>>(contract, "status"); });
        attempt([&] { sj::read<OptDateTime>(contract, "closedAt"); });
        attempt([&] { sj::read<std::optional<ContractClosureKind>>(contract, "closureKind"); });
        attempt([&] { sj::intOrZero(contract, "writeOff"); });
        attempt([&] { sj::read<OptDateTime>(contract, "saleDate"); });
        attempt([&] { sj::read<OptText>(contract, "notes"); });
    });
    attempt([&] {
        for (const RowJson& m : sj::requireArray(s, "rows")) readMonth(m);
    });
    attempt([&] {
        const RowJson& terms = sj::requireObject(s, "terms");
        attempt([&] { sj::read<QString>(terms, "deviceName"); });
        attempt([&] { sj::read<MarginType>(terms, "marginType"); });
        attempt([&] { sj::read<double>(terms, "marginValue"); });
        attempt([&] { sj::read<InterestMode>(terms, "interestMode"); });
        attempt([&] { sj::read<std::int64_t>(terms, "roundingUnit"); });
    });
    attempt([&] {
        const RowJson& down = sj::requireObject(s, "downPaymentRecord");
        attempt([&] { sj::read<std::int64_t>(down, "amount"); });
        attempt([&] { sj::read<QDateTime>(down, "paidAt"); });
        attempt([&] { sj::read<PaymentMethod>(down, "method"); });
    });
    // A deleted contract's snapshot: its rows whole.
    attempt([&] { contractFromJson(sj::requireObject(s, "contract")); });
    // A refusal ends this loop, unlike the months above, whose reads are caught one by one: of
    // three rows with the second refused, the third is not read. The payments and photos below go
    // the same way.
    attempt([&] {
        for (const RowJson& r : sj::requireArray(s, "rows")) installmentRowFromJson(r);
    });
    attempt([&] {
        for (const RowJson& p : sj::requireArray(s, "payments")) paymentFromJson(p);
    });
    attempt([&] {
        const RowJson& item = sj::field(s, "item");
        attempt([&] { sj::read<QString>(item, "deviceName"); });
        attempt([&] { sj::read<OptText>(item, "deviceSerial"); });
    });
    attempt([&] { customerFromJson(sj::requireObject(s, "customer")); });
    attempt([&] {
        for (const RowJson& p : sj::requireArray(s, "photos")) extraPhotoFromJson(p);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RowJson snapshot;
    // Only these two error types are an accepted answer to a text that is no snapshot; anything
    // else thrown here stays uncaught and counts as a crash.
    try {
        snapshot = sj::parseObject(fuzzText(data, size));
    } catch (const FormatError&) {
        return 0;
    } catch (const TypeError&) {
        return 0;
    }
    FUZZ_REQUIRE(snapshot.is_object());
    readSnapshot(snapshot);
    return 0;
}
