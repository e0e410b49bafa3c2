/*
 * Turns the stored key/value texts into the typed settings record, replacing what it can't read
 * with a default. A field is filled by taking the text as it is, by comparing it with known
 * literals, or by parsing a number with a fallback. Numbers pass two stages: plainNumberText
 * checks the shape, then from_chars converts and checks the range. The fallbacks given here repeat
 * the member initialisers in the header, so a changed default has to be changed in both places for
 * an empty table to equal defaultAppSettings().
 */
#include "security/AppSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

// The record is built on the first call and shared by all callers, so the returned reference can
// be kept.
const AppSettings& defaultAppSettings() {
    static const AppSettings defaults;
    return defaults;
}

// parseSettings looks only for "proportional" and reads everything else as cost recovery first, so
// "cost_first" comes back as the method it was written for.
QString profitMethodSettingText(ProfitMethod method) {
    return method == ProfitMethod::proportional ? QStringLiteral("proportional")
                                                : QStringLiteral("cost_first");
}

namespace {

// QChar::isDigit would also accept Arabic-Indic and other Unicode digits, which from_chars can't
// read and the narrowing to char would garble.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The ASCII text of an optional "-" followed by digits (with one "." when allowed), or none.
std::optional<std::string> plainNumberText(const QString& text, bool allowPoint) {
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-') {
        s.push_back('-');
        ++i;
    }
    // Digits are counted apart from the sign and the point, so "", "-" and "-." end as none, while
    // "-12.5", ".5" and "5." pass when a point is allowed. A second point, as in "1.2.3", a
    // leading "+", a space or an exponent stops the scan with none.
    bool point = false;
    qsizetype digits = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            ++digits;
        } else if (allowPoint && c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        // The cast loses nothing, since only ASCII digits and the point get this far.
        s.push_back(static_cast<char>(c.unicode()));
    }
    if (digits == 0) return std::nullopt;
    return s;
}

// A missing key gives an empty text, which the number parsers reject, so absent and empty values
// both end at the fallback.
QString valueOf(const SettingsMap& values, const char* key) {
    return values.value(QLatin1String(key));
}

// The match is exact and case-sensitive: "True" is not "true", and an absent key equals no
// literal.
bool equals(const SettingsMap& values, const char* key, const char* literal) {
    const auto it = values.constFind(QLatin1String(key));
    return it != values.cend() && *it == QLatin1String(literal);
}

// There is no partial reading: "8.0" or "8 months" gives the fallback, not 8.
std::int64_t integerOr(const SettingsMap& values, const char* key, std::int64_t fallback) {
    return parseSettingInteger(valueOf(values, key)).value_or(fallback);
}

double realOr(const SettingsMap& values, const char* key, double fallback) {
    return parseSettingReal(valueOf(values, key)).value_or(fallback);
}

}  // namespace

std::optional<std::int64_t> parseSettingInteger(const QString& text) {
    const auto s = plainNumberText(text, false);
    if (!s) return std::nullopt;
    std::int64_t value = 0;
    const char* last = s->data() + s->size();
    const auto [ptr, ec] = std::from_chars(s->data(), last, value);
    // A number beyond 64 bits is reported through ec, so "9223372036854775808", one past the
    // largest value, gives none instead of a wrapped or clipped number.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::optional<double> parseSettingReal(const QString& text) {
    const auto s = plainNumberText(text, true);
    if (!s) return std::nullopt;
    double value = 0;
    const char* last = s->data() + s->size();
    // from_chars ignores the locale, so the point is the decimal sign on every system.
    const auto [ptr, ec] = std::from_chars(s->data(), last, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

AppSettings parseSettings(const SettingsMap& values) {
    namespace K = SettingKey;
    AppSettings s;
    s.profitMethod = equals(values, K::profitMethod, "proportional")
                         ? ProfitMethod::proportional
                         : ProfitMethod::costRecoveryFirst;
    s.mergeProfitKinds = equals(values, K::mergeProfitKinds, "true");
    s.businessName = valueOf(values, K::businessName);
    s.businessPhone = valueOf(values, K::businessPhone);
    s.defaultMargin = realOr(values, K::defaultMargin, 15.0);
    s.defaultMarginAmount = integerOr(values, K::defaultMarginAmount, 0);
    s.defaultInterest = realOr(values, K::defaultInterest, 20.0);
    s.defaultMonths = integerOr(values, K::defaultMonths, 8);
    s.roundingUnit = integerOr(values, K::roundingUnit, 1000);
    // An absent or unknown value leaves the daily backup on; only the exact text "off" stops it.
    if (equals(values, K::autoBackup, "off"))
        s.autoBackup = AutoBackupInterval::off;
    else if (equals(values, K::autoBackup, "weekly"))
        s.autoBackup = AutoBackupInterval::weekly;
    else
        s.autoBackup = AutoBackupInterval::daily;
    // Tested against "false" because this flag is on by default: an absent or garbled value keeps
    // it on. profitLock below works the same way, while the flags tested against "true" stay off.
    s.privacyMode = !equals(values, K::privacyMode, "false");

    if (equals(values, K::lateFeeMode, "perDay"))
        s.lateFee.mode = LateFeeMode::perDay;
    else if (equals(values, K::lateFeeMode, "fixed"))
        s.lateFee.mode = LateFeeMode::fixed;
    else
        s.lateFee.mode = LateFeeMode::off;
    s.lateFee.amount = integerOr(values, K::lateFeeAmount, 0);
    // The clamp comes after the fallback: "-5" gives 0, "9999" gives 3650 and an unreadable text
    // gives 3. The other numbers are kept as read, negative ones included.
    s.lateFee.grace = std::clamp<std::int64_t>(integerOr(values, K::lateFeeGrace, 3), 0, 3650);
    s.lateFee.cap = integerOr(values, K::lateFeeCap, 0);

    // Off is set first and stays when no name matches, so it needs no row in the table; a new
    // interval does need one, or its stored text reads as off.
    s.driveInterval = DriveInterval::off;
    const std::pair<const char*, DriveInterval> driveNames[] = {
        {"everyChange", DriveInterval::everyChange},
        {"daily", DriveInterval::daily},
        {"weekly", DriveInterval::weekly},
        {"monthly", DriveInterval::monthly}};
    for (const auto& [name, value] : driveNames) {
        if (equals(values, K::driveInterval, name)) {
            s.driveInterval = value;
            break;
        }
    }
    s.driveEmail = valueOf(values, K::driveEmail);
    s.driveLastUpload = valueOf(values, K::driveLastUpload);
    s.autoLockMinutes = integerOr(values, K::autoLockMinutes, 0);
    // The empty text that appModeSettingText gives for unset matches neither name, so it reads
    // back as unset.
    if (equals(values, K::appMode, "merchant"))
        s.appMode = AppMode::merchant;
    else if (equals(values, K::appMode, "customer"))
        s.appMode = AppMode::customer;
    else
        s.appMode = AppMode::unset;
    s.lookupSyncEnabled = equals(values, K::lookupSyncEnabled, "true");
    s.lookupSyncAsked = equals(values, K::lookupSyncAsked, "true");
    s.lookupHashV2Done = equals(values, K::lookupHashV2Done, "true");
    s.lookupSyncRejected = integerOr(values, K::lookupSyncRejected, 0);
    s.lookupSyncBlocked = valueOf(values, K::lookupSyncBlocked);
    s.whatsappReminder = valueOf(values, K::whatsappReminder);
    s.whatsappReminderOff = equals(values, K::whatsappReminderOff, "true");
    s.profitLock = !equals(values, K::profitLock, "false");
    if (equals(values, K::receiptPaper, "roll80"))
        s.receiptPaper = ReceiptPaper::roll80;
    else if (equals(values, K::receiptPaper, "roll57"))
        s.receiptPaper = ReceiptPaper::roll57;
    else
        s.receiptPaper = ReceiptPaper::a5;
    s.btPrinterMac = valueOf(values, K::btPrinterMac);
    s.btPrinterName = valueOf(values, K::btPrinterName);
    return s;
}
