/*
 * Both functions are pure: they compare texts and return what the field should hold, and the
 * caller stores it.
 */
#include "shell/RecordBoundField.h"

FollowedNote followRecordNote(const QString& fieldText, const QString& lastGiven,
                              const std::optional<QString>& newValue) {
    const QString value = newValue.value_or(QString());
    if (value == lastGiven) return {fieldText, lastGiven};
    // With lastGiven "a" and a new value "b", a field holding " a " becomes "b" and one holding
    // "ax" stays; lastGiven is "b" either way.
    return {fieldText.trimmed() == lastGiven ? value : fieldText, value};
}

QString followNationalId(const QString& fieldText, const std::optional<QString>& oldValue,
                         const std::optional<QString>& newValue) {
    const QString oldText = oldValue.value_or(QString());
    const QString newText = newValue.value_or(QString());
    if (newText == oldText) return fieldText;
    return fieldText.trimmed() == oldText ? newText : fieldText;
}
