#pragma once

#include <QDateTime>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "customers/CustomerFileData.h"

class LongListView;

// The long lists of the customer file's tabs: the months of one contract in the schedule tab and
// every payment in the payments tab, painted rows of the kit's long list (kit/LongList.h) that
// read as the month tiles and payment lines did. Each list is as tall as its rows, inside the
// tab's scrolling column.

// A role of the months' list: the month's number.
inline constexpr int fileMonthNumberRole = Qt::UserRole;
// Roles of the payments' list: the payment's id, and whether its line offers the undo.
inline constexpr int filePaymentIdRole = Qt::UserRole;
inline constexpr int filePaymentUndoRole = Qt::UserRole + 1;

// The months of the contract ("scheduleMonths"), each as its tile showed it (status box, title,
// subtitle, note, promise, moved difference, the edit mark of a month that opens its sheet,
// the amount); a click on a month that opens its sheet calls open with its number.
LongListView* fileMonthsList(const ContractBundle& bundle, const QDateTime& today, bool mayCollect,
                             bool mayEdit, std::function<void(std::int64_t number)> open);

// The payments' lines ("paymentLines"), divided by hairlines: badge, amount, subtitle and, on a
// line that offers it, the undo; a click on the undo calls undo with the line's payment.
LongListView* filePaymentsList(const std::vector<FilePaymentLine>& lines,
                               std::function<void(const Payment& payment)> undo);
// The undo's rectangle on the row of the payments' list, in the list's viewport (empty on a
// line without the undo).
QRect filePaymentUndoRect(const LongListView* list, int row);
