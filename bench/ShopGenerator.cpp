/*
 * Fills a fresh SQLite database with a made-up shop inside one transaction, drawing nearly all of
 * it from one seeded generator. The users and settings come first, then customers, contracts with
 * their schedules and payments, the log's payment entries and the expenses. Contracts point at
 * customer ids and payments at contract ids, so this order matters. The helpers take the generator
 * by reference and advance it: a draw added, dropped or moved changes what the same seed gives
 * from there on. Amounts are whole numbers of hundredths of a pound, rounded by integer division.
 */
#include "ShopGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <random>
#include <vector>

#include "BareSql.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/Migrations.h"
#include "engine/Calendar.h"
#include "engine/Plan.h"
#include "lookup/LookupCode.h"
#include "sales/Replan.h"
#include "security/AppSettings.h"
#include "security/Permissions.h"
#include "security/PinHash.h"

namespace {

// pick() draws an index into these lists, so a changed length or order gives another shop for the
// same seed.
const char* const kFirstNames[] = {
    "محمد", "أحمد", "محمود", "مصطفى", "علي",   "حسن",  "حسين", "إبراهيم", "عمرو",  "خالد",
    "سامح", "وليد", "هاني",  "شريف",  "كريم",  "طارق", "ياسر", "عادل",    "سعيد",  "رضا",
    "منى",  "سارة", "هبة",   "نادية", "فاطمة", "مريم", "دينا", "ريهام",   "إيمان", "سعاد"};
const char* const kFamilyNames[] = {"عبد الله", "السيد",      "عبد الرحمن", "الشافعي", "حسانين",
                                    "المصري",   "عبد العزيز", "النجار",     "الفقي",   "عطية",
                                    "شلبي",     "منصور",      "سليمان",     "غريب",    "البنا",
                                    "رمضان",    "فتحي",       "زكي",        "عوض",     "حمدي"};
const char* const kDevices[] = {"تلاجة توشيبا 14 قدم",
                                "غسالة فول أوتوماتيك",
                                "شاشة 43 بوصة",
                                "موبايل سامسونج",
                                "بوتاجاز 5 شعلة",
                                "تكييف 1.5 حصان",
                                "لابتوب",
                                "مروحة سقف",
                                "سخان غاز",
                                "ديب فريزر",
                                "ميكروويف",
                                "مكنسة كهربا"};
const char* const kJobs[] = {"موظف", "سواق", "نجار", "مدرس", "تاجر", "سباك", "ممرضة", "محاسب"};
const char* const kAreas[] = {"شبرا", "إمبابة", "المطرية", "فيصل", "حلوان", "السيدة زينب"};
// The same strings name the rows of app_users and the user_name of the log entries, so a name
// changed here stays in step in both.
const char* const kUsers[] = {"المدير", "سارة", "محمود"};
const char* const kExpenseKinds[] = {"إيجار", "كهربا", "مرتبات", "نقل", "صيانة"};

// N is deduced from the array, so a longer list needs no other change here. The distribution
// includes both of its ends, hence N - 1.
template <std::size_t N>
const char* pick(std::mt19937_64& rng, const char* const (&list)[N]) {
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Takes its draw from the generator whether the answer is yes or no.
bool chance(std::mt19937_64& rng, double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

// Both ends can come up, and lo must not be above hi. The standard leaves the distribution's
// algorithm open, so another standard library may give another shop for the same seed.
std::int64_t between(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}

// Built as text because a leading zero counts: digits(rng, 2) may give "07".
QString digits(std::mt19937_64& rng, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + static_cast<char16_t>(between(rng, 0, 9)));
    return s;
}

// Draws ten characters at a time until the body does not start with ZR and the formatted code is
// not in taken. The code is entered in taken before it is returned, so one set shared by the whole
// run keeps the codes distinct. Each rejected body uses up draws too.
QString newLookupCode(std::mt19937_64& rng, QSet<QString>& taken) {
    const QString& alphabet = lookupCodeAlphabet();
    for (;;) {
        QString body;
        for (int i = 0; i < 10; ++i) body += alphabet.at(between(rng, 0, alphabet.size() - 1));
        if (body.startsWith(QLatin1String("ZR"))) continue;
        const QString code = formatLookupCode(body);
        if (!taken.contains(code)) {
            taken.insert(code);
            return code;
        }
    }
}

std::int64_t seconds(const QDateTime& d) {
    return unixSecondsOf(d);
}

// A business date as the program stores it: the local midnight of the calendar day.
QDateTime dayStart(const QDate& day) {
    return day.startOfDay();
}

// A salt as the program draws one (16 bytes as padded base64url), from a seeded sequence so
// that the same seed still gives the same file.
QString saltFrom(std::mt19937_64& rng) {
    QByteArray bytes;
    for (int i = 0; i < pinSaltBytes; ++i) bytes += static_cast<char>(between(rng, 0, 255));
    return base64UrlText(bytes);
}

// How a contract's customer pays.
enum class Payer { onTime, late, defaulting, cancelled };

// Money received for one month of a schedule, in whole or in part. The number counts from 1.
struct PaidMonth {
    std::int64_t number;
    std::int64_t amount;
    QDateTime paidAt;
};

}  // namespace

// The counts returned are raised beside each insert, not read back, so a new insert needs its own
// increment.
ShopCounts generateShop(const QString& path, const QDate& today, const ShopSize& size) {
    // Starting without the old file lets the migrations build an empty database, and the contracts
    // below count on customer ids that start at 1.
    QFile::remove(path);
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Db db = Db::open(path);
    runOpeningSequence(db, buildMigrationPlan());
    sqlite3* h = db.connection().handle();
    // Set before BEGIN because SQLite refuses to change this inside a transaction. When off,
    // SQLite does not wait for the disk, which is acceptable for a file that can be generated
    // again.
    bareExec(h, "PRAGMA synchronous = OFF");
    // Without this each of the many inserts would be a transaction of its own.
    bareExec(h, "BEGIN");

    std::mt19937_64 rng(size.seed);
    // Day 1 exists in every month, so the date is valid even when today is 29 February. For 15
    // June 2024 and 10 years it is 1 June 2014, and spanDays is 3667.
    const QDate firstDay(today.year() - size.years, today.month(), 1);
    const QDateTime end = dayStart(today);
    const QDateTime start = dayStart(firstDay);
    const std::int64_t spanDays = firstDay.daysTo(today);
    ShopCounts counts;

    // The users the program signs in with, and the settings of a shop in daily use: the
    // usage mode chosen, the first-run questions and tour answered.
    {
        struct User {
            const char* name;
            const char* pin;
            UserRole role;
            PermissionSet permissions;
        };
        // StartWalk signs in as the user with the lowest id, using the first PIN here, so the
        // manager has to stay first.
        const User users[] = {
            {kUsers[0], "1234", UserRole::manager, allPermissions()},
            {kUsers[1], "2580", UserRole::employee,
             withPermission(newEmployeePermissions(), Permission::createSales)},
            {kUsers[2], "1470", UserRole::employee, newEmployeePermissions()},
        };
        BareStatement insert(h,
                             "INSERT INTO app_users (name, pin_hash, pin_salt, role, "
                             "permissions, active, created_at) VALUES (?, ?, ?, ?, ?, 1, ?)");
        // The salts come from a sequence of their own, so the rest of the shop does not move.
        std::mt19937_64 saltRng(size.seed + 1);
        for (const User& u : users) {
            const QString salt = saltFrom(saltRng);
            insert.bind(1, QString::fromUtf8(u.name));
            // The hash is made with the very salt text stored beside it; a salt drawn separately
            // for column 3 would leave a hash that no PIN could be checked against.
            insert.bind(2, hashPin(QString::fromLatin1(u.pin), salt)).bind(3, salt);
            insert.bind(4, static_cast<int>(u.role)).bind(5, u.permissions.mask());
            insert.bind(6, seconds(start));
            insert.run();
            ++counts.users;
        }
        // OR REPLACE overwrites a key that already has a row instead of failing on its uniqueness.
        BareStatement setting(h, "INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)");
        const std::pair<const char*, const char*> settings[] = {
            {SettingKey::appMode, "merchant"},
            {SettingKey::businessName, "معرض مورفيك للأجهزة"},
            {SettingKey::lookupSyncAsked, "true"},
            {"tour_done", "true"},
        };
        for (const auto& [key, value] : settings)
            setting.bind(1, QString::fromLatin1(key)).bind(2, QString::fromUtf8(value)).run();
    }

    // Customers, joined over the years.
    {
        BareStatement insert(h,
                             "INSERT INTO customers (name, phone1, phone2, national_id, address, "
                             "job, guarantor_name, guarantor_phone, notes, created_at, archived) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < size.customers; ++i) {
            // The first two parts come from the same list and may be equal. StartWalk searches for
            // a customer by the first two words of this name.
            const QString name = QString::fromUtf8(pick(rng, kFirstNames)) + QLatin1Char(' ') +
                                 QString::fromUtf8(pick(rng, kFirstNames)) + QLatin1Char(' ') +
                                 QString::fromUtf8(pick(rng, kFamilyNames));
            static const char* const prefixes[] = {"010", "011", "012", "015"};
            // A three-digit prefix and eight digits make eleven. The second phone and the
            // guarantor's also have eleven, but there only the "01" is fixed.
            insert.bind(1, name).bind(2, QString::fromLatin1(pick(rng, prefixes)) + digits(rng, 8));
            // SQLite reads a parameter that was not bound as NULL, so skipping the bind leaves the
            // column empty. This relies on no value of an earlier row staying bound.
            if (chance(rng, 0.2)) insert.bind(3, QStringLiteral("01") + digits(rng, 9));
            if (chance(rng, 0.6)) insert.bind(4, QStringLiteral("2") + digits(rng, 13));
            if (chance(rng, 0.5))
                insert.bind(5, QString::fromUtf8(pick(rng, kAreas)) + QStringLiteral(" — شارع ") +
                                   digits(rng, 2));
            if (chance(rng, 0.4)) insert.bind(6, QString::fromUtf8(pick(rng, kJobs)));
            // One draw decides both columns, so a guarantor has a name and a phone or neither.
            if (chance(rng, 0.3)) {
                insert.bind(7, QString::fromUtf8(pick(rng, kFirstNames)) + QLatin1Char(' ') +
                                   QString::fromUtf8(pick(rng, kFamilyNames)));
                insert.bind(8, QStringLiteral("01") + digits(rng, 9));
            }
            if (chance(rng, 0.1)) insert.bind(9, QStringLiteral("بيدفع أول الشهر"));
            // Offset 0 is firstDay and offset spanDays is today; both can come up.
            insert.bind(10, seconds(dayStart(firstDay.addDays(between(rng, 0, spanDays)))));
            insert.bind(11, chance(rng, 0.02) ? 1 : 0);
            insert.run();
            ++counts.customers;
        }
    }

    // Contracts in sale-date order, each with its schedule and payments.
    std::vector<QDateTime> saleDates;
    saleDates.reserve(static_cast<std::size_t>(size.contracts));
    // All dates are drawn and sorted before the first insert, so contract ids rise with the sale
    // date. The latest possible sale is yesterday, which needs a history of at least one day.
    for (int i = 0; i < size.contracts; ++i)
        saleDates.push_back(dayStart(firstDay.addDays(between(rng, 0, spanDays - 1))));
    std::sort(saleDates.begin(), saleDates.end());

    // The binds below go by position, so a column added in the middle shifts the numbers of those
    // after it.
    BareStatement contractInsert(
        h,
        "INSERT INTO contracts (customer_id, device_name, device_serial, sale_date, cost, "
        "margin_type, margin_value, margin, cash_price, down_payment, financed, interest_mode, "
        "interest_value, interest_amount, total_deferred, months, installment_amount, "
        "rounding_unit, due_day, status, created_at, sale_kind, lookup_code, synced_at) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    BareStatement rowInsert(
        h,
        "INSERT INTO installment_rows (contract_id, number, due_date, amount_due, "
        "original_amount, amount_paid, settled, paid_at, late_fee_paid, note, note_done, missed, "
        "promised_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    BareStatement paymentInsert(h,
                                "INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                "method, note, installment_number, created_at) VALUES (?, ?, ?, "
                                "?, ?, ?, ?, ?)");
    BareStatement auditInsert(h,
                              "INSERT INTO audit_log (at, user_name, action, contract_id, "
                              "payment_id, details) VALUES (?, ?, ?, ?, ?, ?)");

    // Installment payments are remembered here because the log takes only the newest, which are
    // not known until every contract is written.
    struct PaymentRef {
        std::int64_t id, contractId, amount, number, at;
    };
    std::vector<PaymentRef> installmentPayments;
    QSet<QString> codes;
    // Writes one payment and returns its row id, which the log entries refer to later. An empty
    // number leaves installment_number unbound, as for down payments and late fees.
    const auto insertPayment = [&](std::int64_t contractId, std::int64_t amount,
                                   const QDateTime& at, PaymentKind kind, OptInt number,
                                   const char* note) {
        // Method 0 gets 80 percent of the payments, and 1 to 4 about 5 percent each.
        const int method = chance(rng, 0.8) ? 0 : static_cast<int>(between(rng, 1, 4));
        paymentInsert.bind(1, contractId).bind(2, amount).bind(3, seconds(at));
        paymentInsert.bind(4, static_cast<int>(kind)).bind(5, method);
        if (note) paymentInsert.bind(6, QString::fromUtf8(note));
        if (number) paymentInsert.bind(7, *number);
        paymentInsert.bind(8, seconds(at) + 600);
        paymentInsert.run();
        ++counts.payments;
        // The last row id belongs to the connection, so it has to be read before any other insert.
        return sqlite3_last_insert_rowid(h);
    };

    for (int i = 0; i < size.contracts; ++i) {
        const QDateTime sale = saleDates[static_cast<std::size_t>(i)];
        // Assumes the customers inserted above have the ids 1 to size.customers, so there must be
        // at least one. With the default sizes a customer has two contracts on average, some none
        // and some many.
        const std::int64_t customerId = between(rng, 1, size.customers);
        const bool cash = chance(rng, 0.03);
        const std::int64_t cost = between(rng, 40, 800) * 5000;  // 2,000 .. 40,000 pounds
        PlanInput in;
        PlanResult plan;
        if (cash) {
            // The profit is 10 to 30 percent in steps of 5, rounded down to 10 pounds. A cost of
            // 205000 with a draw of 3 gives 615000 / 20 = 30750, cut to 30000, so the price is
            // 235000.
            plan = cashPlan(cost, cost + between(rng, 2, 6) * cost / 20 / 1000 * 1000);
            in.cost = cost;
            // The contract row reads the rounding unit, margin and interest inputs from in, not
            // from plan. For cash only the unit is set here, and the others keep PlanInput's
            // defaults.
            in.roundingUnit = 1000;
        } else {
            // Repeats are weights: half of the draws give 12 months, a fifth give 6. The index
            // drawn below runs from 0 to 9 and must match the length.
            static const int monthChoices[] = {6, 6, 10, 12, 12, 12, 12, 12, 18, 24};
            in.cost = cost;
            in.marginType = MarginType::percent;
            in.marginValue = static_cast<double>(between(rng, 15, 35));
            // Worked out here only to size the down payment. The margin is a whole percent, so the
            // cast loses nothing.
            const std::int64_t price =
                cost + cost * static_cast<std::int64_t>(in.marginValue) / 100;
            // One in five pays nothing down, the others 10 to 30 percent cut to a multiple of 100
            // pounds. A price of 256250 at 10 percent gives 25625, cut to 20000.
            in.downPayment =
                chance(rng, 0.2) ? 0 : price * between(rng, 10, 30) / 100 / 10000 * 10000;
            in.months = monthChoices[between(rng, 0, 9)];
            in.interestMode =
                chance(rng, 0.5) ? InterestMode::monthlyPercent : InterestMode::totalPercent;
            // A monthly rate runs from 1.5 to 3.0 percent in tenths, a total rate from 0 to 30 in
            // whole percents.
            in.interestValue = in.interestMode == InterestMode::monthlyPercent
                                   ? static_cast<double>(between(rng, 15, 30)) / 10
                                   : static_cast<double>(between(rng, 0, 30));
            in.roundingUnit = chance(rng, 0.7) ? 1000 : 500;
            plan = computePlan(in);
        }
        // Each due date is counted from the sale date with this day, not from the month before, so
        // a shift in a short month is not carried into the next.
        const int dueDay = sale.date().day();
        const double roll = std::uniform_real_distribution<double>(0, 1)(rng);
        // A single draw is split into 80 percent on time, 15 late, 3 defaulting and 2 cancelled.
        const Payer payer = roll < 0.80   ? Payer::onTime
                            : roll < 0.95 ? Payer::late
                            : roll < 0.98 ? Payer::defaulting
                                          : Payer::cancelled;
        // Months due by today, and how many of them are paid.
        std::int64_t due = 0;
        // end is today's midnight, so a month due today counts as due. Due dates rise with k, so
        // the last match is the number of months due.
        for (std::int64_t k = 1; k <= plan.months; ++k)
            if (addMonths(sale, k, dueDay) <= end) due = k;
        // With 9 months due, an on-time payer has paid 9, a late one 5 to 8, a defaulting one 4
        // and a cancelled one 1. The max keeps a late payer of a young contract from going below
        // zero.
        std::int64_t paidCount = due;
        if (payer == Payer::late) paidCount = std::max<std::int64_t>(0, due - between(rng, 1, 4));
        if (payer == Payer::defaulting) paidCount = due / 2;
        if (payer == Payer::cancelled) paidCount = std::min<std::int64_t>(due, 1);
        const bool partial = payer == Payer::late && paidCount < due && chance(rng, 0.4);
        ContractStatusKind status = ContractStatusKind::active;
        if (cash || paidCount == plan.months) status = ContractStatusKind::completed;
        // Defaulted and cancelled replace the status only while a month is unpaid, so a schedule
        // paid to its end stays completed whichever payer was drawn.
        if (payer == Payer::defaulting && paidCount < plan.months)
            status = ContractStatusKind::defaulted;
        if (payer == Payer::cancelled && paidCount < plan.months)
            status = ContractStatusKind::cancelled;

        contractInsert.bind(1, customerId).bind(2, QString::fromUtf8(pick(rng, kDevices)));
        if (chance(rng, 0.5)) contractInsert.bind(3, QStringLiteral("SN") + digits(rng, 8));
        contractInsert.bind(4, seconds(sale)).bind(5, plan.cost);
        contractInsert.bind(6, static_cast<int>(in.marginType)).bind(7, in.marginValue);
        contractInsert.bind(8, plan.margin).bind(9, plan.cashPrice).bind(10, plan.downPayment);
        contractInsert.bind(11, plan.financed).bind(12, static_cast<int>(in.interestMode));
        contractInsert.bind(13, in.interestValue).bind(14, plan.interestAmount);
        contractInsert.bind(15, plan.totalDeferred).bind(16, plan.months);
        // The contract holds only the first month's amount; what each month owes comes from
        // plan.schedule and goes into its own row.
        contractInsert.bind(17, plan.firstInstallment).bind(18, in.roundingUnit);
        contractInsert.bind(19, dueDay).bind(20, static_cast<int>(status));
        contractInsert.bind(21, seconds(sale) + 3600).bind(22, cash ? 1 : 0);
        contractInsert.bind(23, newLookupCode(rng, codes));
        if (chance(rng, 0.7)) contractInsert.bind(24, seconds(end));
        contractInsert.run();
        // Read before the log insert below, which would replace it with the log entry's id.
        const std::int64_t contractId = sqlite3_last_insert_rowid(h);
        ++counts.contracts;

        auditInsert.bind(1, seconds(sale) + 3600).bind(2, QString::fromUtf8(pick(rng, kUsers)));
        auditInsert.bind(3, QStringLiteral("contract")).bind(4, contractId).bindNull(5);
        // The text shows whole pounds, so any hundredths are dropped.
        auditInsert.bind(6, cash ? QStringLiteral("بيعة كاش: جهاز — %1 ج")
                                       .arg((plan.downPayment + plan.totalDeferred) / 100)
                                 : QStringLiteral("عقد جديد: جهاز — إجمالي %1 ج على %2 شهر")
                                       .arg((plan.downPayment + plan.totalDeferred) / 100)
                                       .arg(plan.months));
        auditInsert.run();
        ++counts.logEntries;

        if (plan.downPayment > 0)
            insertPayment(contractId, plan.downPayment, sale, PaymentKind::downPayment,
                          std::nullopt, nullptr);

        // Collected while the rows are written and turned into payments afterwards, so that two
        // neighbouring months can share one.
        std::vector<PaidMonth> paid;
        for (std::int64_t k = 1; k <= plan.months; ++k) {
            // Months count from 1 and the schedule from 0.
            const std::int64_t amount = plan.schedule[static_cast<std::size_t>(k - 1)];
            const QDateTime dueDate = addMonths(sale, k, dueDay);
            std::int64_t amountPaid = 0;
            bool settled = false;
            OptDateTime paidAt;
            std::int64_t lateFee = 0;
            if (k <= paidCount) {
                // Other payers are late in every month they paid, by 3 to 40 days; an on-time
                // payer is late in about one month of twenty.
                const bool lateOne = payer != Payer::onTime || chance(rng, 0.05);
                paidAt = dayStart(
                    dueDate.date().addDays(lateOne ? between(rng, 3, 40) : between(rng, -3, 2)));
                // A month due yesterday and paid 20 days late would be dated after the shop's last
                // day, so the date stops at today.
                if (*paidAt > end) paidAt = end;
                amountPaid = amount;
                settled = true;
                paid.push_back({k, amount, *paidAt});
                // A quarter of the late months carry a fee of 20 to 50 pounds.
                if (lateOne && chance(rng, 0.25)) lateFee = between(rng, 2, 5) * 1000;
            } else if (partial && k == paidCount + 1) {
                // Half the month, cut to 10 pounds: 45000 gives 22000. Below 2000 it comes to 0,
                // and the month then has neither a payment nor a paid date.
                amountPaid = amount / 2 / 1000 * 1000;
                if (amountPaid > 0) {
                    paidAt = dayStart(dueDate.date().addDays(between(rng, 0, 10)));
                    if (*paidAt > end) paidAt = end;
                    paid.push_back({k, amountPaid, *paidAt});
                }
            }
            // Due by today and not paid in full, which includes the partly paid month.
            const bool open = !settled && k <= due;
            rowInsert.bind(1, contractId).bind(2, k).bind(3, seconds(dueDate));
            rowInsert.bind(4, amount).bind(5, amount).bind(6, amountPaid).bind(7, settled ? 1 : 0);
            if (paidAt) rowInsert.bind(8, seconds(*paidAt));
            rowInsert.bind(9, lateFee);
            // About 30 percent of the open months are marked missed, and a tenth of the rest get a
            // note without the mark.
            const bool missed = open && chance(rng, 0.3);
            if (missed)
                rowInsert.bind(10, QStringLiteral("مدفعش"));
            else if (open && chance(rng, 0.1))
                rowInsert.bind(10, QStringLiteral("هيعدي آخر الأسبوع"));
            rowInsert.bind(11, missed ? 1 : 0).bind(12, missed ? 1 : 0);
            // Promises fall from 5 days before today to 10 days after, so some have already
            // passed. Contracts that are defaulted or cancelled get none.
            if (open && status == ContractStatusKind::active && chance(rng, 0.15))
                rowInsert.bind(13, seconds(dayStart(today.addDays(between(rng, -5, 10)))));
            rowInsert.run();
            ++counts.scheduleRows;
            // The fee is a payment of its own and is not part of the row's amount_paid. A fee is
            // drawn only for a settled month, so paidAt has a value here.
            if (lateFee > 0)
                insertPayment(contractId, lateFee, *paidAt, PaymentKind::lateFee, std::nullopt,
                              nullptr);
        }
        // One payment a month, now and then two months in one go.
        for (std::size_t j = 0; j < paid.size(); ++j) {
            std::int64_t amount = paid[j].amount;
            const std::int64_t number = paid[j].number;
            QDateTime at = paid[j].paidAt;
            // The joined payment keeps the first month's number and takes the second's date, and
            // the extra step skips the second. Months 4 and 5 of 50000 each become one payment of
            // 100000 with number 4.
            if (j + 1 < paid.size() && chance(rng, 0.22)) {
                amount += paid[j + 1].amount;
                at = paid[j + 1].paidAt;
                ++j;
            }
            const auto id =
                insertPayment(contractId, amount, at, PaymentKind::installment, number, nullptr);
            installmentPayments.push_back({id, contractId, amount, number, seconds(at)});
        }
    }

    // The log's payment entries: the newest payments, up to the wanted size of the log. Entries
    // of this age carry no snapshot (as after an upgrade from a version without them).
    std::sort(installmentPayments.begin(), installmentPayments.end(),
              [](const PaymentRef& a, const PaymentRef& b) { return a.at < b.at; });
    // Contract entries are already in the log and count towards its size: by default 100000 -
    // 40000 leaves 60000 for payments. With more contracts than wanted entries this is 0.
    const auto wanted = std::max<std::int64_t>(0, size.logEntries - counts.logEntries);
    // The sizes are unsigned, so they are compared before subtracting. With 250000 payments and
    // 60000 wanted the loop starts at 190000; with fewer than wanted, all are logged and the log
    // stays shorter.
    const auto from = installmentPayments.size() > static_cast<std::size_t>(wanted)
                          ? installmentPayments.size() - static_cast<std::size_t>(wanted)
                          : 0;
    for (std::size_t j = from; j < installmentPayments.size(); ++j) {
        const PaymentRef& p = installmentPayments[j];
        // The entry is stamped a minute after the payment's own time.
        auditInsert.bind(1, p.at + 60).bind(2, QString::fromUtf8(pick(rng, kUsers)));
        auditInsert.bind(3, QStringLiteral("payment")).bind(4, p.contractId).bind(5, p.id);
        auditInsert.bind(6,
                         QStringLiteral("استلم %1 ج — قسط %2").arg(p.amount / 100).arg(p.number));
        auditInsert.run();
        ++counts.logEntries;
    }

    // Weekly expenses.
    {
        BareStatement insert(h,
                             "INSERT INTO expenses (date, amount, category, description, "
                             "created_at) VALUES (?, ?, ?, ?, ?)");
        // Steps of seven days from firstDay, so today has an expense only when a step lands on it.
        for (QDate day = firstDay; day <= today; day = day.addDays(7)) {
            const QDateTime d = dayStart(day);
            // 100 to 5,000 pounds, in steps of 10.
            insert.bind(1, seconds(d)).bind(2, between(rng, 10, 500) * 1000);
            insert.bind(3, QString::fromUtf8(pick(rng, kExpenseKinds)));
            if (chance(rng, 0.3)) insert.bind(4, QStringLiteral("فاتورة الشهر"));
            insert.bind(5, seconds(d));
            insert.run();
            ++counts.expenses;
        }
    }

    // Has to come before the close, since SQLite rolls back a transaction still open when its
    // connection ends.
    bareExec(h, "COMMIT");
    db.close();
    return counts;
}
