/*
 * Appends JSON tokens to one byte string, with a single flag, afterValue_, deciding whether a
 * comma comes first. Finishing a value sets the flag; opening a container or writing a key clears
 * it. Nesting is not tracked, so the order of calls alone makes the text well-formed. The
 * short-member methods build key and value in a stack buffer and fall back to the separate calls
 * for long names.
 */
#include "data/CompactJson.h"

#include <charconv>
#include <cstring>

#include "data/RowJson.h"

void CompactJsonWriter::beforeValue() {
    if (afterValue_) out_ += ',';
}

void CompactJsonWriter::beginObject() {
    beforeValue();
    out_ += '{';
    afterValue_ = false;
}

void CompactJsonWriter::endObject() {
    out_ += '}';
    // The closed container is itself a value of its parent, so what follows needs a comma.
    afterValue_ = true;
}

void CompactJsonWriter::beginArray() {
    beforeValue();
    out_ += '[';
    afterValue_ = false;
}

void CompactJsonWriter::endArray() {
    out_ += ']';
    afterValue_ = true;
}

void CompactJsonWriter::key(std::string_view name) {
    // One append of the comma, the quoted name and the colon: keys are short.
    char piece[64];
    // The 4 are the comma, two quotes and the colon: a name of 60 bytes just fills the piece, one
    // of 61 takes the slower path. Names are not escaped on either path.
    if (name.size() + 4 > sizeof piece) {
        beforeValue();
        out_ += '"';
        out_ += name;
        out_ += "\":";
    } else {
        std::size_t n = 0;
        if (afterValue_) piece[n++] = ',';
        piece[n++] = '"';
        name.copy(piece + n, name.size());
        n += name.size();
        piece[n++] = '"';
        piece[n++] = ':';
        out_.append(piece, n);
    }
    // Keeps the value after the colon from getting a comma of its own.
    afterValue_ = false;
}

void CompactJsonWriter::integer(std::int64_t value) {
    // Enough for a comma and the longest value, -9223372036854775808, which has 20 characters.
    char digits[24];
    char* begin = digits;
    if (afterValue_) *begin++ = ',';
    const auto end = std::to_chars(begin, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    afterValue_ = true;
}

namespace {

// Longest name written in one piece; the buffers below are sized from it.
constexpr std::size_t memberKeyRoom = 32;

// Writes [,]"name": into piece; answers the end.
char* memberKey(char* piece, bool afterValue, std::string_view name) {
    char* at = piece;
    if (afterValue) *at++ = ',';
    *at++ = '"';
    name.copy(at, name.size());
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    return at;
}

}  // namespace

void CompactJsonWriter::integerMember(std::string_view name, std::int64_t value) {
    if (name.size() > memberKeyRoom) {
        key(name);
        return integer(value);
    }
    // The spare 32 bytes take 4 of punctuation and up to 20 of number.
    char piece[memberKeyRoom + 32];
    char* at = memberKey(piece, afterValue_, name);
    at = std::to_chars(at, piece + sizeof piece, value).ptr;
    out_.append(piece, at);
    afterValue_ = true;
}

void CompactJsonWriter::nullMember(std::string_view name) {
    if (name.size() > memberKeyRoom) {
        key(name);
        return null();
    }
    char piece[memberKeyRoom + 16];
    char* at = memberKey(piece, afterValue_, name);
    std::memcpy(at, "null", 4);
    out_.append(piece, at + 4);
    afterValue_ = true;
}

void CompactJsonWriter::real(double value) {
    beforeValue();
    // Rare in what is written here: RowJson's own number form, so that it stays the same.
    out_ += RowJson(value).dump();
    afterValue_ = true;
}

void CompactJsonWriter::null() {
    beforeValue();
    out_ += "null";
    afterValue_ = true;
}

void CompactJsonWriter::json(std::string_view compact) {
    beforeValue();
    // Copied as it is, neither checked nor escaped.
    out_ += compact;
    afterValue_ = true;
}

void CompactJsonWriter::text(std::string_view utf8) {
    beforeValue();
    out_ += '"';
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0;  // start of the bytes not yet copied
    // Copies unescaped runs whole. For a"b the quote at index 1 first flushes a, then writes \"
    // and sets plain to 2; the append after the loop adds b.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get taken for
        // control characters.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out_.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        out_ += '\\';
        switch (c) {
            case '"':
                out_ += '"';
                break;
            case '\\':
                out_ += '\\';
                break;
            case '\b':
                out_ += 'b';
                break;
            case '\t':
                out_ += 't';
                break;
            case '\n':
                out_ += 'n';
                break;
            case '\f':
                out_ += 'f';
                break;
            case '\r':
                out_ += 'r';
                break;
            default:
                out_ += "u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
                break;
        }
    }
    out_.append(utf8.data() + plain, utf8.size() - plain);
    out_ += '"';
    afterValue_ = true;
}
