/*
 * Turns month statuses, customer grades and operations-log actions into colours and glyphs, and
 * builds a diagonal gradient from a colour. Statuses go through a table indexed by the enum's
 * value, grades through a switch, and log actions through a chain of string comparisons. The
 * functions keep no state, and values they don't know get an empty style or a neutral look instead
 * of an error.
 */
#include "kit/StatusColors.h"

#include <algorithm>
#include <array>

#include "kit/Icons.h"
#include "kit/Theme.h"

namespace {

struct StatusColorPair {
    QRgb color;
    QRgb soft;
};

// One pair per status, in the declared order of InstallmentStatus.
constexpr std::array<StatusColorPair, 7> statusColors = {{
    {AppColor::statusPaid, AppColor::statusPaidSoft},
    {AppColor::statusPartial, AppColor::statusPartialSoft},
    {AppColor::statusLate, AppColor::statusLateSoft},
    {AppColor::statusDueToday, AppColor::statusDueTodaySoft},
    {AppColor::statusUpcoming, AppColor::statusUpcomingSoft},
    {AppColor::statusMissed, AppColor::statusMissedSoft},
    {AppColor::statusWrittenOff, AppColor::statusWrittenOffSoft},
}};
// Stops the build when a status is added without a pair. It compares only the counts, so two pairs
// in the wrong order would still compile.
static_assert(statusColors.size() == static_cast<std::size_t>(enumCount<InstallmentStatus>()));

const StatusColorPair* colorsOf(InstallmentStatus status) {
    // As an unsigned index, a negative value becomes huge, so the one comparison below rejects
    // values outside the table on both sides.
    const auto i = static_cast<std::size_t>(enumIndex(status));
    return i < statusColors.size() ? &statusColors[i] : nullptr;
}

}  // namespace

QColor installmentStatusColor(InstallmentStatus status) {
    const StatusColorPair* pair = colorsOf(status);
    // An invalid QColor tells the caller that the status has no colour.
    return pair ? QColor(pair->color) : QColor();
}

QColor installmentStatusSoftColor(InstallmentStatus status) {
    const StatusColorPair* pair = colorsOf(status);
    return pair ? QColor(pair->soft) : QColor();
}

QLinearGradient lightenedDiagonalGradient(const QColor& color) {
    const QColor from = color.toRgb();
    auto mix = [](int c) {
        // Adding 0.5 before the truncating cast rounds to the nearest whole: 100 gives 100 + 155 *
        // 0.55 + 0.5 = 185.75, so 185. A channel at 255 stays there. Alpha is carried over unmixed
        // below.
        return std::clamp(static_cast<int>(c + (255 - c) * 0.55 + 0.5), 0, 255);
    };
    const QColor to(mix(from.red()), mix(from.green()), mix(from.blue()), from.alpha());
    // In object mode the points are fractions of the painted shape's box, so (1, 0) is its top
    // right and (0, 1) its bottom left at whatever size it is drawn.
    QLinearGradient g(QPointF(1, 0), QPointF(0, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

GradeStyle gradeStyle(CustomerGrade grade) {
    switch (grade) {
        case CustomerGrade::excellent:
            return {QColor::fromRgb(AppColor::gradeExcellent),
                    QColor::fromRgb(AppColor::gradeExcellentSoft), Glyph::verified};
        case CustomerGrade::good:
            return {QColor::fromRgb(AppColor::gradeGood), QColor::fromRgb(AppColor::gradeGoodSoft),
                    Glyph::thumbUp};
        case CustomerGrade::risky:
            return {QColor::fromRgb(AppColor::gradeRisky),
                    QColor::fromRgb(AppColor::gradeRiskySoft), Glyph::trendingDown};
        case CustomerGrade::danger:
            return {QColor::fromRgb(AppColor::gradeDanger),
                    QColor::fromRgb(AppColor::gradeDangerSoft), Glyph::report};
    }
    // Reached only by a value outside the four grades; the style then has invalid colours and a
    // zero glyph.
    return {};
}

GradeStyle newCustomerStyle() {
    return {QColor::fromRgb(AppColor::newCustomer), QColor::fromRgb(AppColor::newCustomerSoft),
            Glyph::fiberNew};
}

AuditEntryLook auditEntryLook(const QString& a) {
    using namespace AppColor;
    // The prefix is tested before the exact names, so any action starting with "undo_" gets the
    // undo look whatever follows it. The comparisons are case-sensitive.
    if (a.startsWith(QLatin1String("undo_"))) return {Heading::undo, auditLoss, auditLossCircle};
    if (a == QLatin1String("payment")) return {Glyph::payments, auditGain, auditGainCircle};
    if (a == QLatin1String("delete_contract"))
        return {Glyph::deleteForever, auditLoss, auditLossCircle};
    if (a == QLatin1String("restore_contract") || a == QLatin1String("restore_customer"))
        return {Glyph::restore, auditGain, auditGainCircle};
    if (a == QLatin1String("delete_customer"))
        return {Glyph::personRemove, auditLoss, auditLossCircle};
    if (a == QLatin1String("settle")) return {Glyph::handshake, auditEdit, auditEditCircle};
    if (a == QLatin1String("repossess"))
        return {Glyph::assignmentReturn, auditLoss, auditLossCircle};
    if (a == QLatin1String("reschedule")) return {Glyph::eventRepeat, auditDates, auditDatesCircle};
    if (a == QLatin1String("write_off")) return {Glyph::moneyOff, auditLoss, auditLossCircle};
    if (a == QLatin1String("sale_date") || a == QLatin1String("due_day"))
        return {Glyph::event, auditDates, auditDatesCircle};
    if (a == QLatin1String("edit_item")) return {Glyph::edit, auditEdit, auditEditCircle};
    if (a == QLatin1String("edit_terms")) return {Glyph::tune, auditEdit, auditEditCircle};
    if (a == QLatin1String("contract")) return {Glyph::description, auditEdit, auditEditCircle};
    // An action not named above, or an empty one, still gets an entry that can be drawn.
    return {Glyph::history, auditOther, auditOtherCircle};
}
