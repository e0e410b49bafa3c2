#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What a customer may see of one contract, and its JSON form: the wire format shared by the
// publisher, the lookup server's stored (encrypted) texts and customer mode with its cache.
// Nothing else of a contract leaves the shop: no national id, phone, address or guarantor, no
// cost or profit, no payments list, notes or late fees.
//
// Dates are instants in milliseconds since the epoch in JSON, local date-times in the program.
// The reader is strict, since its input comes from outside: an unknown or missing key, a value
// of the wrong JSON type or a number outside 64 bits fails the whole read.

struct LookupScheduleRow {
    std::int64_t index = 0;           // "i": installment number
    QDateTime due;                    // "d"
    std::int64_t amount = 0;          // "a": piasters due of the month
    std::int64_t paid = 0;            // "p": piasters paid on it
    bool settled = false;             // "s": the month is closed
    std::optional<QDateTime> paidAt;  // "pa": present only when there is one

    bool operator==(const LookupScheduleRow&) const = default;
};

struct LookupContract {
    QString code;                        // "c": the formatted lookup code
    QString customerName;                // "n"
    QString itemName;                    // "d"
    std::int64_t monthsTotal = 0;        // "mt"
    std::int64_t monthsPaid = 0;         // "mp"
    std::int64_t installmentAmount = 0;  // "ia", piasters
    std::int64_t remaining = 0;          // "r", piasters
    std::optional<QDateTime> nextDue;    // "nd", null when none
    std::optional<QDateTime> endDate;    // "ed", null when none
    bool overdue = false;                // "o"
    bool done = false;                   // "done"
    std::int64_t contractTotal = 0;      // "ct", piasters
    std::int64_t downPayment = 0;        // "dp", piasters
    std::int64_t increase = 0;           // "int", piasters
    QList<LookupScheduleRow> rows;       // "s"
    QString shopName;                    // "bn", written only when not empty
    QString shopPhone;                   // "bp", written only when not empty
    QDateTime updatedAt;                 // "u"

    bool operator==(const LookupContract&) const = default;
};

nlohmann::ordered_json scheduleRowToJson(const LookupScheduleRow& row);
// Throws a TypeError when the map is no row in the form above.
LookupScheduleRow scheduleRowFromJson(const nlohmann::ordered_json& map);

// The keys in their fixed order: "c", "n", "d", "mt", "mp", "ia", "r", "nd", "ed", "o", "done",
// "ct", "dp", "int", "s", then "bn" and "bp" when not empty, then "u".
nlohmann::ordered_json lookupContractToJson(const LookupContract& contract);
// Throws a TypeError when the map is no record in the form above. Integers may come as
// reals (12.0 reads as 12, truncated); "nd" and "ed" may be null.
LookupContract lookupContractFromJson(const nlohmann::ordered_json& map);
// The same, none in place of the error.
std::optional<LookupContract> readLookupContract(const nlohmann::ordered_json& map);

// The JSON text of the record without its "u": two records with the same text show the
// customer the same thing.
std::string lookupContractTextWithoutTime(const LookupContract& contract);

// The longest JSON text read and its deepest nesting; a record nests three deep.
inline constexpr qsizetype lookupJsonMaxBytes = 1 << 20;
inline constexpr int lookupJsonMaxDepth = 8;
// The UTF-8 bytes read as a JSON object; none for anything else, for malformed UTF-8, and for
// a text longer or nested deeper than the limits above. Never throws.
std::optional<nlohmann::ordered_json> parseLookupJsonObject(const QByteArray& utf8);
