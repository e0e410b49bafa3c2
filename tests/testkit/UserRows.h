#pragma once

#include <QString>
#include <cstdint>

#include "data/Enums.h"

class AppDatabase;

// Inserts a user row straight into the database (as a test set-up step); a PIN, when given, is
// hashed with a fresh salt. Yields the new user's id.
std::int64_t insertUserRow(AppDatabase& database, const QString& name, UserRole role,
                           const QString& pin, std::int64_t permissions);
