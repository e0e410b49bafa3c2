#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the fuzz targets share: the input read as text, and the stop for a broken promise.

// The bytes as text: UTF-8 (bad sequences become replacement characters), or, when the first
// byte is 0x01, the rest as raw UTF-16, so that every code unit can be reached.
inline QString fuzzText(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0x01)
        return QString(reinterpret_cast<const QChar*>(data + 1),
                       static_cast<qsizetype>((size - 1) / 2));
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A promise of the code under test that the input broke: the fuzzer reports it as a crash.
#define FUZZ_REQUIRE(condition)         \
    do {                                \
        if (!(condition)) std::abort(); \
    } while (false)
