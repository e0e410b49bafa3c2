#pragma once

#include "data/Errors.h"

// The text shown when the data file was written by a newer version of the program.
QString newerDataVersionMessage(int stored, int supported);

// The refusal of a database file whose schema version is newer than this program's.
class DatabaseTooNewError : public AppError {
  public:
    DatabaseTooNewError(int stored, int supported)
        : AppError(newerDataVersionMessage(stored, supported)),
          storedVersion(stored),
          supportedVersion(supported) {}
    int storedVersion;
    int supportedVersion;
};
