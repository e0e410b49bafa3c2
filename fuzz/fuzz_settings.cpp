// parseSettings: any stored key/value pairs give a settings record (a value that does not read
// gives its field's default) and never fail; the number readers give none or a number that
// reads back.
#include <cmath>

#include "FuzzInput.h"
#include "security/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One pair per line, "key=value"; a line without "=" is a key with an empty value.
    SettingsMap map;
    for (const QString& line : fuzzText(data, size).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        map.insert(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
        if (const auto n = parseSettingInteger(line)) {
            FUZZ_REQUIRE(parseSettingInteger(QString::number(*n)) == n);
        }
        if (const auto r = parseSettingReal(line)) FUZZ_REQUIRE(std::isfinite(*r));
    }
    const AppSettings settings = parseSettings(map);
    FUZZ_REQUIRE(parseSettings(map) == settings);
    return 0;
}
