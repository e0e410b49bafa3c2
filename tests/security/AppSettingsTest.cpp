/*
 * Gives parseSettings small maps of stored texts and compares the typed settings it returns with
 * literal values. A missing key or a text that cannot be read falls back to the default of its
 * field, so bad text in one setting does not stop the others from loading. The first two tests
 * cover the empty and the full table, the next ones take one key at a time through parseOne, and
 * the two number readers are also tested directly. The texts written for the profit method and the
 * app mode are read back through the same parser, and a random run at the end checks the limits
 * that must hold for whatever is stored.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <cstdint>

#include "security/AppSettings.h"
#include "testkit/QtPrinters.h"

namespace {

// Parses a table with this one key, so all other fields hold their defaults and a difference can
// come only from the value given.
AppSettings parseOne(const char* key, const QString& value) {
    return parseSettings(SettingsMap{{QString::fromLatin1(key), value}});
}

TEST(AppSettings, AnEmptyTableGivesEveryDefault) {
    const AppSettings s = parseSettings({});
    // The comparison shows that an empty table equals the program's own defaults. The literals
    // after it pin each default, so a changed default fails here even though both sides of this
    // line would change together.
    EXPECT_EQ(s, defaultAppSettings());
    EXPECT_EQ(s.profitMethod, ProfitMethod::costRecoveryFirst);
    EXPECT_FALSE(s.mergeProfitKinds);
    EXPECT_EQ(s.businessName, QString());
    EXPECT_EQ(s.businessPhone, QString());
    EXPECT_EQ(s.defaultMargin, 15.0);
    EXPECT_EQ(s.defaultMarginAmount, 0);
    EXPECT_EQ(s.defaultInterest, 20.0);
    EXPECT_EQ(s.defaultMonths, 8);
    EXPECT_EQ(s.roundingUnit, 1000);
    EXPECT_EQ(s.autoBackup, AutoBackupInterval::daily);
    EXPECT_TRUE(s.privacyMode);
    // The order is mode, amount, grace days and cap. The outer parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(s.lateFee, (LateFeeSettings{LateFeeMode::off, 0, 3, 0}));
    EXPECT_EQ(s.driveInterval, DriveInterval::off);
    EXPECT_EQ(s.driveEmail, QString());
    EXPECT_EQ(s.driveLastUpload, QString());
    EXPECT_EQ(s.autoLockMinutes, 0);
    EXPECT_EQ(s.appMode, AppMode::unset);
    EXPECT_FALSE(s.lookupSyncEnabled);
    EXPECT_FALSE(s.lookupSyncAsked);
    EXPECT_FALSE(s.lookupHashV2Done);
    EXPECT_EQ(s.lookupSyncRejected, 0);
    EXPECT_EQ(s.lookupSyncBlocked, QString());
    EXPECT_EQ(s.whatsappReminder, QString());
    EXPECT_FALSE(s.whatsappReminderOff);
    EXPECT_TRUE(s.profitLock);
    EXPECT_EQ(s.receiptPaper, ReceiptPaper::a5);
    EXPECT_EQ(s.btPrinterMac, QString());
    EXPECT_EQ(s.btPrinterName, QString());
}

TEST(AppSettings, AFullTableIsReadFieldByField) {
    // Each known key has a value that differs from its default, for example 12 months against 8
    // and a grace of 7 against 3. A field the parser failed to read would keep its default and
    // break the equality at the end.
    const SettingsMap map{
        {"profit_method", "proportional"},
        {"merge_profit_kinds", "true"},
        {"business_name", QStringLiteral(" Shop \u0645 ")},
        {"business_phone", "0100"},
        {"default_margin", "12.5"},
        {"default_margin_amount", "50000"},
        {"default_interest", "30"},
        {"default_months", "12"},
        {"rounding_unit", "500"},
        {"auto_backup", "weekly"},
        {"privacy_mode", "false"},
        {"late_fee_mode", "perDay"},
        {"late_fee_amount", "500"},
        {"late_fee_grace", "7"},
        {"late_fee_cap", "10000"},
        {"drive_interval", "everyChange"},
        {"drive_email", "a@b.c"},
        {"drive_last_upload", "2024-05-01T10:00:00.000"},
        {"auto_lock_minutes", "5"},
        {"app_mode", "merchant"},
        {"lookup_sync_enabled", "true"},
        {"lookup_sync_asked", "true"},
        {"lookup_hash_v2_done", "true"},
        {"lookup_sync_rejected", "3"},
        {"lookup_sync_blocked", "blocked"},
        {"whatsapp_reminder", "hi {name}"},
        {"whatsapp_reminder_off", "true"},
        {"profit_lock", "false"},
        {"receipt_paper", "roll57"},
        {"bt_printer_mac", "00:11"},
        {"bt_printer_name", "P"},
        {"tour_done", "true"},  // not a field: ignored
    };
    // All fields are assigned below, so the one comparison of whole objects covers the full table.
    // It also shows that the unknown key tour_done changes nothing.
    AppSettings expected;
    expected.profitMethod = ProfitMethod::proportional;
    expected.mergeProfitKinds = true;
    expected.businessName = QStringLiteral(" Shop \u0645 ");  // kept as stored
    expected.businessPhone = "0100";
    expected.defaultMargin = 12.5;
    expected.defaultMarginAmount = 50000;
    expected.defaultInterest = 30.0;
    expected.defaultMonths = 12;
    expected.roundingUnit = 500;
    expected.autoBackup = AutoBackupInterval::weekly;
    expected.privacyMode = false;
    expected.lateFee = {LateFeeMode::perDay, 500, 7, 10000};
    expected.driveInterval = DriveInterval::everyChange;
    expected.driveEmail = "a@b.c";
    expected.driveLastUpload = "2024-05-01T10:00:00.000";
    expected.autoLockMinutes = 5;
    expected.appMode = AppMode::merchant;
    expected.lookupSyncEnabled = true;
    expected.lookupSyncAsked = true;
    expected.lookupHashV2Done = true;
    expected.lookupSyncRejected = 3;
    expected.lookupSyncBlocked = "blocked";
    expected.whatsappReminder = "hi {name}";
    expected.whatsappReminderOff = true;
    expected.profitLock = false;
    expected.receiptPaper = ReceiptPaper::roll57;
    expected.btPrinterMac = "00:11";
    expected.btPrinterName = "P";
    EXPECT_EQ(parseSettings(map), expected);
}

TEST(AppSettings, EnumsAndBooleansMatchTheirLiteralsExactly) {
    // Only the exact text "proportional" chooses the other method. The enum's own name, a capital
    // letter and an empty text all end at costRecoveryFirst, just as its stored text "cost_first"
    // does.
    for (const char* v : {"cost_first", "", "Proportional", "costRecoveryFirst"})
        EXPECT_EQ(parseOne("profit_method", v).profitMethod, ProfitMethod::costRecoveryFirst) << v;
    EXPECT_EQ(parseOne("profit_method", "proportional").profitMethod, ProfitMethod::proportional);

    // These two flags are on by default and only the exact text "false" turns them off, so "0",
    // "no" and "False" leave the amounts hidden and the profit lock on.
    for (const char* v : {"0", "no", "", "False", "true"}) {
        EXPECT_TRUE(parseOne("privacy_mode", v).privacyMode) << v;
        EXPECT_TRUE(parseOne("profit_lock", v).profitLock) << v;
    }
    EXPECT_FALSE(parseOne("privacy_mode", "false").privacyMode);
    EXPECT_FALSE(parseOne("profit_lock", "false").profitLock);
    // These flags are off by default and need the exact text "true", so "True" and "1" leave them
    // off.
    for (const char* key : {"merge_profit_kinds", "lookup_sync_enabled", "lookup_sync_asked",
                            "lookup_hash_v2_done", "whatsapp_reminder_off"}) {
        // Joining the five flags with "or" lets one check serve each key: all of them start false
        // and the table has a single key, so a true result must come from that key.
        const auto flag = [&](const char* v) {
            const AppSettings s = parseOne(key, v);
            return s.mergeProfitKinds || s.lookupSyncEnabled || s.lookupSyncAsked ||
                   s.lookupHashV2Done || s.whatsappReminderOff;
        };
        EXPECT_TRUE(flag("true")) << key;
        EXPECT_FALSE(flag("True")) << key;
        EXPECT_FALSE(flag("1")) << key;
    }

    EXPECT_EQ(parseOne("app_mode", "Merchant").appMode, AppMode::unset);
    EXPECT_EQ(parseOne("app_mode", "customer").appMode, AppMode::customer);
    EXPECT_EQ(parseOne("app_mode", "").appMode, AppMode::unset);

    // "monthly" is an interval of the Drive upload but not of the automatic backup, so here it is
    // unknown text and gives daily.
    EXPECT_EQ(parseOne("auto_backup", "monthly").autoBackup, AutoBackupInterval::daily);
    EXPECT_EQ(parseOne("auto_backup", "off").autoBackup, AutoBackupInterval::off);
    EXPECT_EQ(parseOne("auto_backup", "").autoBackup, AutoBackupInterval::daily);

    // An unknown Drive interval gives off, while an unknown backup interval gives daily. The
    // capital in "Monthly" is enough to make it unknown.
    const std::pair<const char*, DriveInterval> drive[] = {
        {"off", DriveInterval::off},
        {"everyChange", DriveInterval::everyChange},
        {"daily", DriveInterval::daily},
        {"weekly", DriveInterval::weekly},
        {"monthly", DriveInterval::monthly},
        {"Monthly", DriveInterval::off},
        {"", DriveInterval::off}};
    for (const auto& [v, expected] : drive)
        EXPECT_EQ(parseOne("drive_interval", v).driveInterval, expected) << v;

    const std::pair<const char*, LateFeeMode> modes[] = {{"perDay", LateFeeMode::perDay},
                                                         {"fixed", LateFeeMode::fixed},
                                                         {"off", LateFeeMode::off},
                                                         {"perday", LateFeeMode::off}};
    for (const auto& [v, expected] : modes)
        EXPECT_EQ(parseOne("late_fee_mode", v).lateFee.mode, expected) << v;

    // "roll58" is close to a real paper name but matches none, so it gives a5.
    const std::pair<const char*, ReceiptPaper> papers[] = {{"roll80", ReceiptPaper::roll80},
                                                           {"roll57", ReceiptPaper::roll57},
                                                           {"a5", ReceiptPaper::a5},
                                                           {"roll58", ReceiptPaper::a5}};
    for (const auto& [v, expected] : papers)
        EXPECT_EQ(parseOne("receipt_paper", v).receiptPaper, expected) << v;
}

TEST(AppSettings, NumbersAndTheirFallbacks) {
    // The grace is read as an integer first and then held between 0 and 3650. So 9999 becomes 3650
    // and -4 becomes 0, while "abc" is no integer at all and gives the default of 3.
    EXPECT_EQ(parseOne("late_fee_grace", "9999").lateFee.grace, 3650);
    EXPECT_EQ(parseOne("late_fee_grace", "3650").lateFee.grace, 3650);
    EXPECT_EQ(parseOne("late_fee_grace", "-4").lateFee.grace, 0);
    EXPECT_EQ(parseOne("late_fee_grace", "abc").lateFee.grace, 3);
    EXPECT_EQ(parseOne("late_fee_grace", "0").lateFee.grace, 0);
    // The smallest 64-bit integer is still a valid reading, so it is clamped to 0 and does not
    // fall back to 3.
    EXPECT_EQ(parseOne("late_fee_grace", "-9223372036854775808").lateFee.grace, 0);
    EXPECT_EQ(parseOne("rounding_unit", "").roundingUnit, 1000);
    // An integer setting does not round or cut a fraction: "1.5" is no integer and gives the
    // default of 1000.
    EXPECT_EQ(parseOne("rounding_unit", "1.5").roundingUnit, 1000);
    EXPECT_EQ(parseOne("rounding_unit", "1").roundingUnit, 1);
    EXPECT_EQ(parseOne("default_interest", "12.5").defaultInterest, 12.5);
    // The whole text has to be a number. The leading 12.5 is not taken from "12.5%", and the
    // default of 20 is used.
    EXPECT_EQ(parseOne("default_interest", "12.5%").defaultInterest, 20.0);
    EXPECT_EQ(parseOne("default_margin", "abc").defaultMargin, 15.0);
    EXPECT_EQ(parseOne("lookup_sync_rejected", "").lookupSyncRejected, 0);
    EXPECT_EQ(parseOne("lookup_sync_rejected", "12").lookupSyncRejected, 12);
    // Other integers are not clamped.
    EXPECT_EQ(parseOne("late_fee_cap", "-5").lateFee.cap, -5);
    // A stored 0 is a real value and is kept, unlike an empty text, which would give the default
    // of 8 months.
    EXPECT_EQ(parseOne("default_months", "0").defaultMonths, 0);
}

TEST(AppSettings, IntegerReader) {
    // A reading is an optional minus followed by plain ASCII digits to the end of the text.
    // Leading zeros are allowed, but a plus sign, spaces, an exponent and the Arabic digit five
    // are not. Both ends of the 64-bit range are read exactly. The negative end is one larger in
    // size than the positive end, so 9223372036854775808 is a reading only with its minus sign.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"NaN", std::nullopt},
        {"--5", std::nullopt},
        {"\u0665", std::nullopt},
    };
    // The texts are decoded as UTF-8 so that the Arabic digit arrives as one character and is
    // refused as a digit, not as stray bytes.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseSettingInteger(QString::fromUtf8(text)), expected) << text;
}

TEST(AppSettings, RealReader) {
    // A reading is an optional minus and digits with at most one point, which may come first or
    // last as in ".5" and "5.", but a point alone has no digit and is refused. Exponents,
    // hexadecimal, a decimal comma and the names of infinity and NaN give no reading, so a setting
    // cannot become a value that spoils later sums.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"20", 20.0},
        {"12.5", 12.5},
        {"-3.25", -3.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"0", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e3", std::nullopt},
        {"NaN", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1.2.3", std::nullopt},
        {"+1", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
    };
    // The doubles can be compared exactly because the values used, such as 12.5 and -3.25, have
    // exact binary forms.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseSettingReal(QString::fromUtf8(text)), expected) << text;
    // A plain decimal too long for a finite double is no reading.
    EXPECT_EQ(parseSettingReal(QString(400, u'9')), std::nullopt);
}

TEST(AppSettings, ProfitMethodStoredTexts) {
    // The stored text of costRecoveryFirst is "cost_first" and not the enum's name, so the
    // literals here guard what existing tables hold.
    EXPECT_EQ(profitMethodSettingText(ProfitMethod::proportional), QStringLiteral("proportional"));
    EXPECT_EQ(profitMethodSettingText(ProfitMethod::costRecoveryFirst),
              QStringLiteral("cost_first"));
    EXPECT_EQ(appModeSettingText(AppMode::merchant), QStringLiteral("merchant"));
    EXPECT_EQ(appModeSettingText(AppMode::customer), QStringLiteral("customer"));
    // Unset is written as an empty text, which the parser reads as unset again because it matches
    // neither mode.
    EXPECT_EQ(appModeSettingText(AppMode::unset), QString());
    // Each stored text reads back to its value.
    for (const ProfitMethod m : {ProfitMethod::proportional, ProfitMethod::costRecoveryFirst})
        EXPECT_EQ(parseOne("profit_method", profitMethodSettingText(m)).profitMethod, m);
    for (const AppMode m : {AppMode::unset, AppMode::merchant, AppMode::customer})
        EXPECT_EQ(parseOne("app_mode", appModeSettingText(m)).appMode, m);
}

TEST(AppSettings, AnyStoredTextParsesWithoutFailing) {
    // Mostly number settings, where odd text could overflow or give a value that is not finite,
    // with one enum setting among them.
    const QStringList keys = {"default_margin",       "default_interest",  "default_months",
                              "rounding_unit",        "late_fee_grace",    "late_fee_amount",
                              "lookup_sync_rejected", "auto_lock_minutes", "drive_interval"};
    // Digits, signs, the point, the letters of exponents, "NaN" and "Inf", and an Arabic digit
    // make many texts that are almost numbers, which test the readers harder than plain noise.
    const QString alphabet = QStringLiteral("0123456789-+.eExnaNIf ,\u0665");
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(99);
    for (int i = 0; i < 5000; ++i) {
        SettingsMap map;
        for (const QString& key : keys) {
            QString v;
            // The upper bound is excluded, so the length is 0 to 24 and empty texts occur too.
            // About one character in eight is an arbitrary UTF-16 unit, which can be a null or
            // half of a surrogate pair.
            const int length = rng.bounded(0, 25);
            for (int k = 0; k < length; ++k)
                v += rng.bounded(8) == 0 ? QChar(static_cast<char16_t>(rng.bounded(0x10000)))
                                         : alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
            map.insert(key, v);
        }
        const AppSettings s = parseSettings(map);
        // The grace is the one integer checked for a range, because the parser clamps it. The two
        // percentages must stay finite, and for the other keys it is enough that parsing returns.
        EXPECT_GE(s.lateFee.grace, 0);
        EXPECT_LE(s.lateFee.grace, 3650);
        EXPECT_TRUE(std::isfinite(s.defaultMargin));
        EXPECT_TRUE(std::isfinite(s.defaultInterest));
    }
}

}  // namespace
