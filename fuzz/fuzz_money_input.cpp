// parseMoneyInput: any text gives none or an amount from 0 to 100,000,000 pounds, and the
// amount's own edit text reads back as the same amount.
#include "FuzzInput.h"
#include "shell/MoneyText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::int64_t> piasters = parseMoneyInput(fuzzText(data, size));
    if (!piasters) return 0;
    FUZZ_REQUIRE(*piasters >= 0 && *piasters <= 10'000'000'000);
    FUZZ_REQUIRE(parseMoneyInput(plainAmountText(*piasters)) == piasters);
    formatMoney(*piasters);
    formatMoneyExact(*piasters);
    return 0;
}
