// The readers of what comes back from the lookup server: an encrypted payload text opens to a
// JSON object or to nothing, and any JSON text gives a record or a refusal of the program's own
// (never another exception, never a crash). A record that reads is written back to a map that
// reads to the same record, and a map that seals under a key opens under it to the same map.
#include "FuzzInput.h"
#include "data/Errors.h"
#include "lookup/LookupContract.h"
#include "lookup/LookupCrypto.h"

namespace {

// Fixed bytes in place of a derived key: the fuzzer cannot forge a tag either way, and a
// derivation per run would only slow it down.
const QByteArray& fuzzKey() {
    static const QByteArray key(32, '\x5a');
    return key;
}

void readRecord(const nlohmann::ordered_json& map) {
    std::optional<LookupContract> record;
    try {
        record = lookupContractFromJson(map);
    } catch (const AppError&) {
        return;  // refused: what a foreign or damaged payload gives
    }
    FUZZ_REQUIRE(readLookupContract(lookupContractToJson(*record)) == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The bytes as an encrypted payload text.
    const std::optional<nlohmann::ordered_json> opened =
        openLookupPayload(fuzzKey(), QString::fromUtf8(bytes));
    if (opened) FUZZ_REQUIRE(opened->is_object());

    // The bytes as the plain JSON of a summary.
    const std::optional<nlohmann::ordered_json> map = parseLookupJsonObject(bytes);
    if (!map) return 0;
    readRecord(*map);
    const QString sealed = sealLookupPayload(fuzzKey(), *map, QByteArray(12, '\x01'));
    const std::optional<nlohmann::ordered_json> back = openLookupPayload(fuzzKey(), sealed);
    // What parsed within the limits seals to a text that opens again, unless its JSON text
    // grew past the limit of a payload text.
    if (sealed.size() <= lookupPayloadMaxLength) FUZZ_REQUIRE(back == map);
    return 0;
}
