#pragma once

#include <stdexcept>

// An error type of the caller's own, to see that it arrives unchanged through the database.
struct CallerError : std::runtime_error {
    explicit CallerError(int code) : std::runtime_error("caller"), code(code) {}
    int code;
};
