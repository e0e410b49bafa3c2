#pragma once

#include <QString>
#include <optional>

#include "data/EnumTraits.h"

// The paper payment receipts are printed on (setting "receipt_paper", stored by value name).
enum class ReceiptPaper { a5, roll80, roll57 };
PELLOMAR_ENUM_INFO(ReceiptPaper, "a5", "roll80", "roll57");

inline QString receiptPaperLabel(ReceiptPaper paper) {
    switch (paper) {
        case ReceiptPaper::a5:
            return QStringLiteral("ورقة A5");
        case ReceiptPaper::roll80:
            return QStringLiteral("وصل حراري 80مم");
        case ReceiptPaper::roll57:
            return QStringLiteral("وصل حراري 58مم");
    }
    return QString();
}

// The width in millimetres of a receipt roll; none for the A5 sheet.
inline std::optional<int> receiptRollWidthMm(ReceiptPaper paper) {
    switch (paper) {
        case ReceiptPaper::roll80:
            return 80;
        case ReceiptPaper::roll57:
            return 57;
        case ReceiptPaper::a5:
            break;
    }
    return std::nullopt;
}
