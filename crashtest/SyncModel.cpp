// The driver's syncs, seen by the power-cut model: fsync and fdatasync are defined here, in the
// driver's own executable, so that every call of them in the process (the program's own code,
// SQLite, Qt, libzip) comes here first; each is passed on to the C library's, and when the
// environment names an image folder (durableimage::imageVariable) what it made durable is
// recorded there. Defined in the executable rather than preloaded from a library, so that it
// works in the sanitized build as well.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DurableImage.h"

namespace {

using SyncFunction = int (*)(int);

const std::string* imageFolder() {
    static const std::string* const image = []() -> const std::string* {
        const char* value = std::getenv(durableimage::imageVariable);
        return value && *value ? new std::string(value) : nullptr;
    }();
    return image;
}

void markEngaged(const std::string& image) {
    static const bool marked = [&image] {
        const std::string marker = image + '/' + durableimage::engagedName;
        if (std::FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
        return true;
    }();
    (void)marked;
}

int synced(int fd, SyncFunction real) {
    const int result = real ? real(fd) : 0;
    if (result == 0)
        if (const std::string* image = imageFolder()) {
            markEngaged(*image);
            if (!durableimage::recordSync(*image, fd)) {
                // A sync the model cannot record would make the run's verdict worthless.
                std::fprintf(stderr, "the power-cut model could not record a sync of fd %d\n", fd);
                std::abort();
            }
        }
    return result;
}

SyncFunction next(const char* name) {
    return reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const SyncFunction real = next("fsync");
    return synced(fd, real);
}

extern "C" int fdatasync(int fd) {
    static const SyncFunction real = next("fdatasync");
    return synced(fd, real);
}
