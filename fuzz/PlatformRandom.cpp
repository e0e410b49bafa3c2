#include "platform/Platform.h"

// Of the platform services, the readers under test reach only the random source (the default
// of a new lookup code), so this build gives them the system one and leaves the rest of the
// platform layer, with its dialogs, printing and keyring, out. A reader that comes to use
// another service fails to link here until it is given too.
SecureRandom& Platform::secureRandom() {
    static SystemSecureRandom random;
    return random;
}
