/*
 * Parses an audit snapshot and looks up values in it, reporting a wrong shape by exception. The
 * look-ups go through field, which gives null for a missing key; the require functions turn that
 * into a TypeError, while intOrZero and isOne accept it. References returned from here point into
 * the parsed object, which must outlive them.
 */
#include "engine/SnapshotJson.h"

namespace snapshotjson {

RowJson parseObject(const QString& text) {
    RowJson json;
    try {
        json = RowJson::parse(text.toStdString());
    } catch (const RowJson::exception&) {
        // Not only syntax errors: a number beyond the range of a double ("431e308") fails
        // as the JSON library's out_of_range, and is just as much a damaged snapshot.
        throw FormatError(QStringLiteral("the snapshot is not valid JSON"));
    }
    if (!json.is_object()) throw TypeError(QStringLiteral("the snapshot is not a JSON object"));
    return json;
}

const RowJson& field(const RowJson& object, const char* key) {
    // A static null gives the missing case something that outlives the call. Look-ups can
    // therefore be chained: asking a missing customer for its name gives null again.
    static const RowJson null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

const RowJson& requireObject(const RowJson& object, const char* key) {
    const RowJson& v = field(object, key);
    if (!v.is_object())
        throw TypeError(QStringLiteral("\"%1\" must be a JSON object").arg(QLatin1String(key)));
    return v;
}

const RowJson& requireArray(const RowJson& object, const char* key) {
    const RowJson& v = field(object, key);
    if (!v.is_array())
        throw TypeError(QStringLiteral("\"%1\" must be a JSON array").arg(QLatin1String(key)));
    return v;
}

std::int64_t intOrZero(const RowJson& object, const char* key) {
    const RowJson& v = field(object, key);
    return v.is_null() ? 0 : decodeRowJsonValue<std::int64_t>(v, QString::fromLatin1(key));
}

bool isOne(const RowJson& object, const char* key) {
    const RowJson& v = field(object, key);
    // The kind is tested first, so true, 1.0 and the text "1" are false without a conversion being
    // tried.
    return v.is_number_integer() && v.get<std::int64_t>() == 1;
}

}  // namespace snapshotjson
