// normalizeDigits: every Arabic-Indic and Persian digit becomes the Western digit of its value;
// every other character stays, in place.
#include "FuzzInput.h"
#include "shell/MoneyText.h"

namespace {
int easternDigitValue(QChar c) {
    if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) return c.unicode() - 0x0660;
    if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) return c.unicode() - 0x06F0;
    return -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzText(data, size);
    const QString out = normalizeDigits(text);
    FUZZ_REQUIRE(out.size() == text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int value = easternDigitValue(text[i]);
        FUZZ_REQUIRE(value < 0 ? out[i] == text[i] : out[i] == QChar(u'0' + value));
    }
    FUZZ_REQUIRE(normalizeDigits(out) == out);
    return 0;
}
