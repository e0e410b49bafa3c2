#pragma once

#include <QString>

// The settings rows customer mode keeps on the customer's machine: one cached summary per code
// and the list of codes found. Customer mode's settings clear both.

// "lookup_cache|" and the formatted code: that code's cached summary.
inline QString lookupCacheKeyPrefix() {
    return QStringLiteral("lookup_cache|");
}
inline QString lookupCacheKey(const QString& code) {
    return lookupCacheKeyPrefix() + code;
}
// The codes found, newest first.
inline QString savedLookupCodesKey() {
    return QStringLiteral("saved_lookup_codes");
}
