/*
 * Converts a lookup record to compact JSON and back. Writing keeps a fixed key order, and reading
 * is strict: an unknown key, a missing required key or a wrong type raises a TypeError naming the
 * problem. For outside text, parseLookupJsonObject limits size and nesting before parsing, and
 * readLookupContract then turns a refused record into an empty result. The row converters are used
 * by the contract converters for the nested schedule, so a bad row refuses the whole record.
 */
#include "lookup/LookupContract.h"

#include <cmath>
#include <initializer_list>

#include "data/Errors.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void refuseRecord(const char* key, const char* why) {
    throw TypeError(
        QStringLiteral("lookup record: \"%1\" %2").arg(QLatin1String(key), QLatin1String(why)));
}

// Finds only surplus keys; a missing one is noticed later, when its field is read. The object
// check comes first because the loop needs keys, which other JSON values do not have.
void requireKnownKeys(const Json& map, std::initializer_list<const char*> known) {
    if (!map.is_object()) refuseRecord("", "is no object");
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool found = false;
        for (const char* k : known) found = found || it.key() == k;
        if (!found)
            throw TypeError(QStringLiteral("lookup record: unknown key \"%1\"")
                                .arg(QString::fromStdString(it.key())));
    }
}

// A key holding null counts as present. The returned reference points into map, so it is valid
// only while map lives and is not changed.
const Json& required(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end()) refuseRecord(key, "is missing");
    return *it;
}

std::int64_t integerOf(const Json& value, const char* key) {
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so a value such as
        // 9223372036854775808 gets this far and would turn negative in the conversion below.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
            refuseRecord(key, "is out of range");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Truncation comes before the range test, so the test sees the very value that is cast.
        // Casting a double outside the range of int64 is undefined behaviour, and NaN and infinity
        // are caught by the same test.
        const double d = std::trunc(value.get<double>());
        // Both bounds exclusive of 2^63, which a double holds exactly but int64 does not.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            refuseRecord(key, "is out of range");
        return static_cast<std::int64_t>(d);
    }
    refuseRecord(key, "is no number");
}

std::int64_t requiredInteger(const Json& map, const char* key) {
    return integerOf(required(map, key), key);
}

QString requiredText(const Json& map, const char* key) {
    const Json& value = required(map, key);
    if (!value.is_string()) refuseRecord(key, "is no text");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Absence gives an empty text, but a key that is present must hold a string; null is refused.
QString optionalText(const Json& map, const char* key) {
    return map.contains(key) ? requiredText(map, key) : QString();
}

bool requiredBool(const Json& map, const char* key) {
    const Json& value = required(map, key);
    if (!value.is_boolean()) refuseRecord(key, "is no boolean");
    return value.get<bool>();
}

// The result is in local time. Only milliseconds since the epoch travel in the record, so the
// instant survives between time zones while the displayed hour may differ.
QDateTime instantOf(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// The key itself must be there, and null stands for no date. This differs from "pa" in a schedule
// row, which is left out when there is no date.
std::optional<QDateTime> nullableInstant(const Json& map, const char* key) {
    const Json& value = required(map, key);
    if (value.is_null()) return std::nullopt;
    return instantOf(integerOf(value, key));
}

// Writes null instead of dropping the key, because nullableInstant requires the key.
Json instantJson(const std::optional<QDateTime>& at) {
    return at ? Json(at->toMSecsSinceEpoch()) : Json(nullptr);
}

}  // namespace

nlohmann::ordered_json scheduleRowToJson(const LookupScheduleRow& row) {
    Json map = Json::object();
    map["i"] = row.index;
    map["d"] = row.due.toMSecsSinceEpoch();
    map["a"] = row.amount;
    map["p"] = row.paid;
    map["s"] = row.settled;
    // Omitted when unpaid; scheduleRowFromJson would refuse a null here.
    if (row.paidAt) map["pa"] = row.paidAt->toMSecsSinceEpoch();
    return map;
}

LookupScheduleRow scheduleRowFromJson(const nlohmann::ordered_json& map) {
    // A key written by scheduleRowToJson must also be in this list, or the rows it writes can no
    // longer be read back.
    requireKnownKeys(map, {"i", "d", "a", "p", "s", "pa"});
    LookupScheduleRow row;
    row.index = requiredInteger(map, "i");
    row.due = instantOf(requiredInteger(map, "d"));
    row.amount = requiredInteger(map, "a");
    row.paid = requiredInteger(map, "p");
    row.settled = requiredBool(map, "s");
    if (map.contains("pa")) row.paidAt = instantOf(requiredInteger(map, "pa"));
    return row;
}

// Keys keep the order in which they are assigned, since the map is an ordered_json. Reordering
// these lines changes the dumped text even when the values are equal.
nlohmann::ordered_json lookupContractToJson(const LookupContract& c) {
    Json map = Json::object();
    map["c"] = c.code.toStdString();
    map["n"] = c.customerName.toStdString();
    map["d"] = c.itemName.toStdString();
    map["mt"] = c.monthsTotal;
    map["mp"] = c.monthsPaid;
    map["ia"] = c.installmentAmount;
    map["r"] = c.remaining;
    map["nd"] = instantJson(c.nextDue);
    map["ed"] = instantJson(c.endDate);
    map["o"] = c.overdue;
    map["done"] = c.done;
    map["ct"] = c.contractTotal;
    map["dp"] = c.downPayment;
    map["int"] = c.increase;
    Json rows = Json::array();
    for (const LookupScheduleRow& row : c.rows) rows.push_back(scheduleRowToJson(row));
    map["s"] = std::move(rows);
    // Empty shop texts are left out and come back as empty through optionalText, so the round trip
    // loses nothing.
    if (!c.shopName.isEmpty()) map["bn"] = c.shopName.toStdString();
    if (!c.shopPhone.isEmpty()) map["bp"] = c.shopPhone.toStdString();
    map["u"] = c.updatedAt.toMSecsSinceEpoch();
    return map;
}

// Key names have their meaning per level: "d" is the item name here but the due date in a row, and
// "s" is the list of rows here but the settled flag in a row. Amounts and counts are checked for
// type and range only, not against each other.
LookupContract lookupContractFromJson(const nlohmann::ordered_json& map) {
    requireKnownKeys(map, {"c", "n", "d", "mt", "mp", "ia", "r", "nd", "ed", "o", "done", "ct",
                           "dp", "int", "s", "bn", "bp", "u"});
    LookupContract c;
    c.code = requiredText(map, "c");
    c.customerName = requiredText(map, "n");
    c.itemName = requiredText(map, "d");
    c.monthsTotal = requiredInteger(map, "mt");
    c.monthsPaid = requiredInteger(map, "mp");
    c.installmentAmount = requiredInteger(map, "ia");
    c.remaining = requiredInteger(map, "r");
    c.nextDue = nullableInstant(map, "nd");
    c.endDate = nullableInstant(map, "ed");
    c.overdue = requiredBool(map, "o");
    c.done = requiredBool(map, "done");
    c.contractTotal = requiredInteger(map, "ct");
    c.downPayment = requiredInteger(map, "dp");
    c.increase = requiredInteger(map, "int");
    const Json& rows = required(map, "s");
    if (!rows.is_array()) refuseRecord("s", "is no list");
    for (const Json& row : rows) {
        // Checked here so that the error names "s"; requireKnownKeys would report an empty key.
        if (!row.is_object()) refuseRecord("s", "holds an element that is no object");
        c.rows.append(scheduleRowFromJson(row));
    }
    c.shopName = optionalText(map, "bn");
    c.shopPhone = optionalText(map, "bp");
    c.updatedAt = instantOf(requiredInteger(map, "u"));
    return c;
}

// Turns the two expected kinds of failure into none. Other exceptions, such as running out of
// memory, still reach the caller.
std::optional<LookupContract> readLookupContract(const nlohmann::ordered_json& map) {
    try {
        return lookupContractFromJson(map);
    } catch (const AppError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The update time changes with each build, so removing it lets two builds with otherwise equal
// fields give identical text. The remaining keys keep their order after the erase.
std::string lookupContractTextWithoutTime(const LookupContract& contract) {
    Json map = lookupContractToJson(contract);
    map.erase("u");
    return map.dump();
}

std::optional<nlohmann::ordered_json> parseLookupJsonObject(const QByteArray& utf8) {
    if (utf8.size() > lookupJsonMaxBytes) return std::nullopt;
    // The nesting is checked before the parser sees the text, so no input can make it (or the
    // value it builds) recurse deeply.
    int depth = 0;
    // Brackets inside strings are not nesting: {"n":"[[["} has depth 1. The escape flag keeps a
    // quote after a backslash from ending the string early, and a doubled backslash clears it
    // again.
    bool inString = false;
    bool escaped = false;
    for (const char ch : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"')
            inString = true;
        else if (ch == '{' || ch == '[') {
            // A depth equal to the limit passes; one more is refused. An unmatched closing bracket
            // can take the count below zero, but the parser fails at that same bracket.
            if (++depth > lookupJsonMaxDepth) return std::nullopt;
        } else if (ch == '}' || ch == ']')
            --depth;
    }
    // The parser refuses malformed UTF-8 inside strings and any byte above 0x7F outside them.
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    // With exceptions switched off, a syntax error yields a discarded value instead of a throw.
    // Valid JSON of another kind, such as [1] or 5, is also answered with none.
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}
