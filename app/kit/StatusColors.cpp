#include "kit/StatusColors.h"

#include <algorithm>
#include <array>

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
static_assert(statusColors.size() == static_cast<std::size_t>(enumCount<InstallmentStatus>()));

const StatusColorPair* colorsOf(InstallmentStatus status) {
    const auto i = static_cast<std::size_t>(enumIndex(status));
    return i < statusColors.size() ? &statusColors[i] : nullptr;
}

}  // namespace

QColor installmentStatusColor(InstallmentStatus status) {
    const StatusColorPair* pair = colorsOf(status);
    return pair ? QColor(pair->color) : QColor();
}

QColor installmentStatusSoftColor(InstallmentStatus status) {
    const StatusColorPair* pair = colorsOf(status);
    return pair ? QColor(pair->soft) : QColor();
}

QLinearGradient lightenedDiagonalGradient(const QColor& color) {
    const QColor from = color.toRgb();
    auto mix = [](int c) {
        return std::clamp(static_cast<int>(c + (255 - c) * 0.55 + 0.5), 0, 255);
    };
    const QColor to(mix(from.red()), mix(from.green()), mix(from.blue()), from.alpha());
    QLinearGradient g(QPointF(1, 0), QPointF(0, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}
