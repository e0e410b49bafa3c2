// normalizeLookupCode: any text gives the empty text or a code in its stored form ("ZR-" and a
// body of 8 or 10 characters of the alphabet, in groups), which normalises to itself.
#include "FuzzInput.h"
#include "lookup/LookupCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString code = normalizeLookupCode(fuzzText(data, size));
    if (code.isEmpty()) return 0;
    FUZZ_REQUIRE(code.startsWith(QStringLiteral("ZR-")));
    FUZZ_REQUIRE(code.size() == 12 || code.size() == 15);
    for (const QChar c : code.mid(3)) FUZZ_REQUIRE(c == u'-' || lookupCodeAlphabet().contains(c));
    FUZZ_REQUIRE(normalizeLookupCode(code) == code);
    FUZZ_REQUIRE(isValidLookupCode(code));
    lookupHashInput(code);
    return 0;
}
