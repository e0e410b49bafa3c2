#pragma once

#include "data/Rows.h"

// The signed-in user: his row as read at sign-in or at the last refresh. The current-user
// provider (security/CurrentUser.h) holds it; permission checks and writes take it as a value.
struct SignedInUser {
    AppUser user;
};
