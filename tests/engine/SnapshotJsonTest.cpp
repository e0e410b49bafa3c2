// Reading a stored snapshot text: any text that is no JSON object fails with the snapshot
// reader's own errors, never with the JSON library's.
#include <gtest/gtest.h>

#include "engine/SnapshotJson.h"

namespace {

enum class Outcome { object, formatError, typeError };

TEST(SnapshotJsonParse, EveryTextGivesAnObjectOrTheReadersOwnError) {
    const struct {
        const char* text;
        Outcome expected;
    } cases[] = {
        {"{}", Outcome::object},
        {"{\"cost\": 1e308}", Outcome::object},
        {"{\"cost\": 431e308}", Outcome::formatError},  // beyond a double
        {"{\"cost\": -431e308}", Outcome::formatError},
        {"{\"rows\": [1e400]}", Outcome::formatError},
        {"{\"cost\": 18446744073709551616}", Outcome::object},  // read as a real
        {"{", Outcome::formatError},
        {"", Outcome::formatError},
        {"{\"a\": \"\\ud800\"}", Outcome::formatError},  // a lone surrogate
        {"[1, 2]", Outcome::typeError},
        {"42", Outcome::typeError},
        {"null", Outcome::typeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome got = Outcome::object;
        try {
            snapshotjson::parseObject(QString::fromUtf8(c.text));
        } catch (const FormatError&) {
            got = Outcome::formatError;
        } catch (const TypeError&) {
            got = Outcome::typeError;
        }
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
