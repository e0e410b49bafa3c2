#pragma once

#include "data/EnumTraits.h"

// Closed sets of values shared by the screens, in declared order. None of them is stored as an
// index; the stored enumerations live in data/Enums.h.

// The home income period; the card title and the range are chosen by it.
enum class HomePeriod { today, week, month, custom };
PELLOMAR_ENUM_INFO(HomePeriod, "today", "week", "month", "custom");

// The order of the customer list, offered in this order.
enum class CustomerSort { nameAsc, dueSoonest, dueLatest, amountDesc, amountAsc };
PELLOMAR_ENUM_INFO(CustomerSort, "nameAsc", "dueSoonest", "dueLatest", "amountDesc", "amountAsc");

// The note filter of the customer list.
enum class NoteFilter { all, withNote, withoutNote };
PELLOMAR_ENUM_INFO(NoteFilter, "all", "withNote", "withoutNote");

// A customer's grade; the grading screen lists them from danger to excellent.
enum class CustomerGrade { excellent, good, risky, danger };
PELLOMAR_ENUM_INFO(CustomerGrade, "excellent", "good", "risky", "danger");

// The filter of the due list.
enum class DueFilter { all, late30Plus, late1To30, today, promised, thisWeek };
PELLOMAR_ENUM_INFO(DueFilter, "all", "late30Plus", "late1To30", "today", "promised", "thisWeek");

// The pictures kept for a customer; screens offer slots for the two identity-card sides only.
enum class PhotoKind { customerPhoto, idFront, idBack };
PELLOMAR_ENUM_INFO(PhotoKind, "customerPhoto", "idFront", "idBack");
