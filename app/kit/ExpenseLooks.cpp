/*
 * Picks a category's glyph by its index among the categories, so reordering that list means
 * reordering this table too. No index, or one past the table, gives the common glyph.
 */
#include "kit/ExpenseLooks.h"

#include <array>

#include "documents/Expenses.h"
#include "kit/Icons.h"

char16_t iconForExpenseCategory(const QString& category) {
    // In the order of expenseCategories().
    static constexpr std::array<char16_t, 7> glyphs = {
        Glyph::store, Glyph::directionsCar, Glyph::group,     Glyph::bolt,
        Glyph::wifi,  Glyph::build,         Glyph::moreHoriz,
    };
    const std::optional<int> index = expenseCategoryIndex(category);
    if (!index || *index >= static_cast<int>(glyphs.size())) return Glyph::category;
    return glyphs[static_cast<std::size_t>(*index)];
}
