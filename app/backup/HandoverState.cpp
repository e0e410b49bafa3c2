/*
 * Translates between the state file's JSON and HandoverState, and derives from a state whether
 * this computer holds the work and which role follows. Parsing reports damage through the
 * unreadable flag instead of throwing, and leaves dataExists for the caller to fill in before a
 * role is derived.
 */
#include "backup/HandoverState.h"

#include <nlohmann/json.hpp>

#include "data/DateTimeValues.h"
#include "platform/Platform.h"

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Reads the text value of a key into field: a missing key leaves it empty; false when the value
// is not a text.
bool readText(const Json& object, const char* key, QString& field) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    field = QString::fromStdString(it->get<std::string>());
    return true;
}

}  // namespace

bool HandoverState::sameAs(const HandoverState& other) const {
    // The giver's label and device are left out, so two gives are told apart by their time.
    return holder == other.holder && token == other.token && device == other.device &&
           at == other.at;
}

HandoverState parseHandoverState(const std::optional<QString>& text) {
    HandoverState state;
    if (!text) return state;
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // test catches.
    const Json parsed = Json::parse(utf8(*text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("holder")) {
        state.unreadable = true;
        return state;
    }
    // The results are ignored on purpose of the flag: a mistyped giver leaves its field empty
    // without making the state unreadable.
    readText(parsed, "from", state.fromLabel);
    readText(parsed, "from_device", state.fromDevice);
    // Read in order; the first mistyped value ends the reading.
    if (!readText(parsed, "holder", state.holder)) {
        state.unreadable = true;
        return state;
    }
    if (!readText(parsed, "token", state.token)) return state;
    if (!readText(parsed, "device", state.device)) return state;
    QString at;
    if (!readText(parsed, "at", at)) return state;
    if (!at.isEmpty()) state.at = tryParseDateTime(at);
    return state;
}

QString localIsoText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString handoverClaimText(const QString& label, const QString& token, const QString& device,
                          const QDateTime& at) {
    Json j;
    j["holder"] = utf8(label);
    j["token"] = utf8(token);
    j["device"] = utf8(device);
    j["at"] = utf8(localIsoText(at));
    return QString::fromStdString(j.dump());
}

QString handoverGiveText(const QString& label, const QString& device, const QDateTime& at) {
    Json j;
    // The key must be present even though its value is empty; without it the parser would call the
    // file unreadable instead of free.
    j["holder"] = "";
    j["from"] = utf8(label);
    j["from_device"] = utf8(device);
    j["at"] = utf8(localIsoText(at));
    return QString::fromStdString(j.dump());
}

bool isHeldHere(const HandoverState& state, const QString& identity, const QString& label) {
    // The identity outranks the label, so two computers that share a label are still told apart. A
    // give writes no "device", so its empty holder is compared with the label.
    if (!state.device.isEmpty()) return state.device == identity;
    return state.holder == label;
}

std::optional<HandoffRole> roleFromHandoverState(const HandoverState& state, bool heldHere) {
    if (state.unreadable) return std::nullopt;
    if (!state.holder.isEmpty()) return heldHere ? HandoffRole::holder : HandoffRole::notHolder;
    // Free work with data waiting belongs to no one until it is claimed, so even the computer that
    // gave it is a notHolder.
    if (state.dataExists) return HandoffRole::notHolder;
    return HandoffRole::unknown;
}

QString newHandoverToken() {
    static const char digits[] = "0123456789abcdef";
    QString token;
    for (int i = 0; i < 8; ++i)
        token.append(QLatin1Char(digits[Platform::secureRandom().below(16)]));
    return token;
}
