/*
 * Feeds damaged input to five JSON row readers and accepts two outcomes: a row or an AppError.
 * fuzzReader breaks a valid snapshot object at random places, while the second test strings
 * together JSON-like characters and hands the texts that parse to paymentFromJson. Both use
 * generators with fixed seeds, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>
#include <limits>

#include "RowSamples.h"
#include "data/RowJson.h"
#include "data/RowReaders.h"

namespace {

// A JSON value of a random kind, including the awkward ones.
RowJson randomValue(QRandomGenerator& rng) {
    // Draws of 10 and 11 both reach the default, which gives -1 to 3: small integers around the
    // edges of the enumeration indexes, where UserRole for instance takes 1 but not 2.
    switch (rng.bounded(12)) {
        case 0:
            return nullptr;
        case 1:
            return rng.bounded(2) == 0;
        case 2:
            return std::numeric_limits<std::int64_t>::min();
        case 3:
            return std::numeric_limits<std::uint64_t>::max();
        case 4:
            return static_cast<std::int64_t>(rng.generate64());
        case 5:
            return 1e300 * (rng.bounded(2) ? 1 : -1);
        case 6:
            return rng.generateDouble() * 10;
        case 7:
            return "2024-02-30T25:61:00";
        case 8:
            return "not a date";
        case 9:
            return RowJson::array({1, 2});
        case 10:
            return RowJson::object({{"x", 1}});
        default:
            return static_cast<std::int64_t>(rng.bounded(5)) - 1;
    }
}

// Reading a snapshot object whose values were replaced at random either gives a row or
// fails with one of the program's own errors; it never crashes or throws anything else.
void fuzzReader(const char* name, const RowJson& valid,
                const std::function<void(const RowJson&)>& read) {
    QRandomGenerator rng(4242);
    for (int i = 0; i < 3000; ++i) {
        // Each round starts from the intact object, so damage does not pile up from round to
        // round.
        RowJson j = valid;
        const int changes = 1 + static_cast<int>(rng.bounded(3));
        for (int k = 0; k < changes; ++k) {
            auto it = j.begin();
            std::advance(it, rng.bounded(static_cast<quint32>(j.size())));
            // One change in six removes a key, the others overwrite a value; the same key may be
            // hit twice.
            if (rng.bounded(6) == 0)
                j.erase(it);
            else
                *it = randomValue(rng);
            // bounded needs a size above zero here, so an emptied object ends the changes and is
            // read as it is.
            if (j.empty()) break;
        }
        try {
            read(j);
        } catch (const AppError&) {
        } catch (const std::exception& e) {
            // FAIL returns from this helper only, so the test still goes on to the next reader.
            FAIL() << name << ": unexpected error " << e.what() << " for " << j.dump();
        }
    }
}

}  // namespace

TEST(RowJsonFuzz, ReadersFailCleanlyOnAnyValues) {
    using namespace samples;
    fuzzReader("customer", customerToJson(fullCustomer()),
               [](const RowJson& j) { customerFromJson(j); });
    fuzzReader("contract", contractToJson(fullContract()),
               [](const RowJson& j) { contractFromJson(j); });
    fuzzReader("installment", installmentRowToJson(fullInstallmentRow()),
               [](const RowJson& j) { installmentRowFromJson(j); });
    fuzzReader("payment", paymentToJson(fullPayment()),
               [](const RowJson& j) { paymentFromJson(j); });
    fuzzReader("photo", extraPhotoToJson(sampleExtraPhoto()),
               [](const RowJson& j) { extraPhotoFromJson(j); });
}

TEST(RowJsonFuzz, ReadersFailCleanlyOnAnyParsedText) {
    QRandomGenerator rng(77);
    const std::string pool = "{}[]\":,0123456789-eE.truefalsn \\u\"id\"\"amount\"";
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const int len = static_cast<int>(rng.bounded(40));
        for (int k = 0; k < len; ++k) text += pool[rng.bounded(static_cast<quint32>(pool.size()))];
        const RowJson j = RowJson::parse(text, nullptr, /*allow_exceptions=*/false);
        // With exceptions off, broken text comes back as discarded, the empty text included. What
        // is left need not be an object: a lone 5 parses and has to end in an AppError.
        if (j.is_discarded()) continue;
        try {
            paymentFromJson(j);
        } catch (const AppError&) {
        } catch (const std::exception& e) {
            FAIL() << "unexpected error " << e.what() << " for " << text;
        }
    }
}
