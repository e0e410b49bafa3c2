#pragma once

#include "data/Errors.h"

// A failure of a Google sign-in or Drive operation, as one Arabic sentence ready to show; its
// text form is the sentence alone.
class DriveError : public AppError {
    using AppError::AppError;
};
