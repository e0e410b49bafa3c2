#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "data/Errors.h"
#include "data/RowJson.h"

// Reading the snapshots of the operations log back. A value of the wrong kind, or a required
// value that is missing, fails with the row-JSON errors (TypeError, RangeError, IndexError);
// text that is not a JSON object fails with a FormatError or TypeError.
namespace snapshotjson {

// The snapshot text as a JSON object.
RowJson parseObject(const QString& text);

// The value under key, or null when the object has no such key.
const RowJson& field(const RowJson& object, const char* key);

// The object (or array) under key; anything else fails with a TypeError.
const RowJson& requireObject(const RowJson& object, const char* key);
const RowJson& requireArray(const RowJson& object, const char* key);

template <RowField T>
T read(const RowJson& object, const char* key) {
    return decodeRowJsonValue<T>(field(object, key), QString::fromLatin1(key));
}

// An integer whose missing or null value counts as 0.
std::int64_t intOrZero(const RowJson& object, const char* key);

// True only for the JSON integer 1 (missing or anything else is false).
bool isOne(const RowJson& object, const char* key);

}  // namespace snapshotjson
