#pragma once

#include <QString>
#include <optional>

// An open field kept in step with a record that can be replaced under it: a value the user is
// editing is never overwritten, an untouched field follows the record. A missing value counts
// as the empty text.

// Notes (customer note, item note): the field follows when its trimmed text equals the value
// it was last given; the new value becomes the value last given in every case.
struct FollowedNote {
    QString fieldText;
    QString lastGiven;
};
FollowedNote followRecordNote(const QString& fieldText, const QString& lastGiven,
                              const std::optional<QString>& newValue);

// National ID: the field follows when its trimmed text equals the old record's value.
QString followNationalId(const QString& fieldText, const std::optional<QString>& oldValue,
                         const std::optional<QString>& newValue);
