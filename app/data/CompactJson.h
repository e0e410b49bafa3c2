#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Compact JSON text written straight into UTF-8 bytes, without a JSON value in between: the
// same bytes as RowJson's dump() of the same values in the same order (no whitespace, texts
// escaped as it escapes them, reals as it writes them). For the large JSON the program writes
// often (the operations log's snapshots). The caller writes a well-formed sequence: a key
// before each value inside an object, none inside an array.
class CompactJsonWriter {
  public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next value of the open object; keys are the program's own ASCII names.
    void key(std::string_view name);
    void integer(std::int64_t value);
    void real(double value);
    void null();
    // A text; its bytes must be valid UTF-8 (as QString::toUtf8 gives).
    void text(std::string_view utf8);
    // A key and its value in one append, for objects of many short members; the keys are the
    // program's own ASCII names of at most 32 bytes.
    void integerMember(std::string_view name, std::int64_t value);
    void nullMember(std::string_view name);
    // A value written already as compact JSON (by this writer or by RowJson's dump()).
    void json(std::string_view compact);

    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t size) { out_.reserve(size); }

  private:
    void beforeValue();
    std::string out_;
    bool afterValue_ = false;  // a comma goes before the next key or array value
};
