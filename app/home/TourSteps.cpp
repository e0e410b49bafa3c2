/*
 * Holds the home tour's fixed wording and the two small calculations its card needs. The overlay
 * walks the steps by index, looks up a step's target key among the window's widgets, then asks
 * here for the split title and the card's position. The functions keep no state beyond tables
 * built on first use.
 */
#include "home/TourSteps.h"

const std::vector<TourStep>& tourSteps() {
    static const std::vector<TourStep> steps = {
        {std::nullopt, QStringLiteral("أهلًا بيك في بيلومار 👋"),
         QStringLiteral("دقيقة واحدة نعرّفك فيها على شغلك: البيع، التحصيل، المتابعة، والنسخة "
                        "الاحتياطية.")},
        {QStringLiteral("tour_new_sale"), QStringLiteral("بيع جديد"),
         QStringLiteral("من هنا بتضيف عميلك: اسمه وتليفونه والجهاز والأقساط — كله في شاشة "
                        "واحدة، وفي الآخر بتطبعله ورقة العقد وعليها كود استعلامه.")},
        {QStringLiteral("tour_collect"), QStringLiteral("استلمت قسط"),
         QStringLiteral("العميل جه يدفع؟ دوّر باسمه وسجّل القسط — وتقدر تطبعله وصل أو "
                        "تبعتهوله على واتساب.")},
        {QStringLiteral("tour_search"), QStringLiteral("دوّر على عميل"),
         QStringLiteral("عايز تعرف موقف حد؟ ابحث باسمه أو رقم تليفونه وشوف عقوده وأقساطه وكل "
                        "اللي عليه.")},
        {QStringLiteral("tour_installments"), QStringLiteral("الأقساط والمتأخرات"),
         QStringLiteral("قايمة تحصيلك اليومية: مين معاده النهاردة ومين اتأخر — ومنها بتسجل "
                        "القسط على طول.")},
        {QStringLiteral("tour_settings"), QStringLiteral("الإعدادات"),
         QStringLiteral("أهم خطوة بعد الجولة: سجّل اسم محلك وتليفونه، وفعّل النسخة الاحتياطية — "
                        "فيه زرار بياخد نسخة ويبعتها على واتساب.")},
        {std::nullopt, QStringLiteral("كده انت جاهز 🎉"),
         QStringLiteral("ابدأ بضبط بيانات محلك والنسخة الاحتياطية، وبعدها سجّل أول بيعة.")},
    };
    return steps;
}

// The emoji is cut by its own length in UTF-16 units, which is 2 for each of these, and the space
// left before it is trimmed. A title that ends in neither emoji comes back unchanged.
TourTitleParts tourTitleParts(const QString& title) {
    static const std::vector<std::pair<QString, TourTitleMark>> emoji = {
        {QStringLiteral("👋"), TourTitleMark::wavingHand},
        {QStringLiteral("🎉"), TourTitleMark::celebration},
    };
    for (const auto& [text, mark] : emoji) {
        if (title.endsWith(text)) return {title.chopped(text.size()).trimmed(), mark};
    }
    return {title, std::nullopt};
}

// In a window 800 high, a target ending at 400 leaves 400 below it, so the card starts at 416. One
// spanning 550 to 600 leaves 200, so a card 200 high starts at 550 - 16 - 200 = 334.
int tourCardTop(int windowHeight, int cardHeight, const std::optional<QRectF>& target) {
    if (!target) return static_cast<int>(0.32 * windowHeight);
    if (windowHeight - target->bottom() > 300) return static_cast<int>(target->bottom() + 16);
    return static_cast<int>(target->top() - 16 - cardHeight);
}
