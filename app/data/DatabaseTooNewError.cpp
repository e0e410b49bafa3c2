/*
 * Joins both schema versions into the Arabic message that DatabaseTooNewError hands to AppError.
 */
#include "data/DatabaseTooNewError.h"

QString newerDataVersionMessage(int stored, int supported) {
    // QString::number ignores the locale, so both versions appear in ASCII digits.
    return QStringLiteral("بياناتك اتفتحت آخر مرة بنسخة أحدث من بيلومار (البيانات رقم ") +
           QString::number(stored) + QStringLiteral("، والبرنامج ده بيفهم لحد رقم ") +
           QString::number(supported) +
           QStringLiteral(
               "). حدّث البرنامج من نفس المكان اللي نزّلته منه — وبياناتك زي ما هي، محدش لمسها.");
}
