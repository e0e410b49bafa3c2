#pragma once

#include <QString>
#include <cstdint>

// What the self-saving number fields of the settings do with their text when the user leaves
// them: the decision alone, for the fields in security/ui/SelfSavingField.h to carry out.

// What leaving a self-saving field does with its text.
enum class FieldSaveKind {
    nothing,             // no write, the text stays
    save,                // write value under the field's key
    restore,             // put the shown form of the stored value back, quietly
    restoreWithMessage,  // put it back and show the red "number not understood" message
};
struct FieldSave {
    FieldSaveKind kind = FieldSaveKind::nothing;
    QString value;
    bool operator==(const FieldSave&) const = default;
};

// The text a money setting shows for a stored amount: the exact amount (plainAmountText), the
// empty text for 0.
QString moneySettingText(std::int64_t piasters);
// An amount field: the text read with parseMoneyInput (empty = 0); saved only when it differs
// from the stored amount, so entering and leaving a field never changes the setting.
FieldSave moneySettingSave(const QString& text, std::int64_t stored);
// The grace days: a whole number 0 or more is saved as digits; anything else does nothing.
FieldSave graceDaysSave(const QString& text);
// A sale default. Plain: a decimal number is saved as typed, empty does nothing, other text is
// restored with the message. Money (whole pounds, stored in piasters): empty means 0, the
// amount is saved only when it differs from the stored one.
FieldSave numberSettingSave(const QString& text, bool money, std::int64_t storedPiasters = 0);

// The red message of an unreadable sale-default number.
QString numberNotUnderstoodText();
