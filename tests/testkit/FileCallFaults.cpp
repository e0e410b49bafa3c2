/*
 * Makes file calls fail as on a read-only file, in a read-only folder or on a full disk, at two
 * levels. The constructor puts fake calls into SQLite's system-call table, while the extern "C"
 * functions stand in for the C library's own and pass calls on unless everyFile is set. Both
 * levels read the same file-scope fault and folder, so one FileCallFaults can live at a time; its
 * destructor puts SQLite's calls back. Failures made through SQLite's table can also be paused:
 * holdNextFailure, then the work on another thread, then waitUntilHeld and letGo.
 */
#include "testkit/FileCallFaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using UnlinkCall = int (*)(const char*);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);

FileCallFaults::Fault activeFault;
std::string folderPath;  // with a trailing "/"
// What SQLite's table held before the hooks went in; the fakes pass on to these the calls they do
// not refuse.
OpenCall realOpen = nullptr;
AccessCall realAccess = nullptr;
UnlinkCall realUnlink = nullptr;
bool active = false;
// Set while the fault reaches every file call of the process; read by the calls below.
std::atomic<bool> everyFile{false};

// A failing call held by holdNextFailure, until letGo.
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    // Set by holdNextFailure and cleared by letGo; while it is set, a failing SQLite call waits.
    bool armed = false;
    // Set while a call is waiting; this is what waitUntilHeld looks for.
    bool held = false;
};

Hold& hold() {
    static Hold h;
    return h;
}

// Called by each faked call just before it fails.
void waitIfHeld() {
    Hold& h = hold();
    std::unique_lock lock(h.mutex);
    if (!h.armed) return;
    h.held = true;
    // The one condition variable serves both directions: this wakes waitUntilHeld, and letGo's
    // notify wakes the wait below. That wait has no time limit, so letGo must come from another
    // thread.
    h.changed.notify_all();
    h.changed.wait(lock, [&h] { return !h.armed; });
    h.held = false;
}

// Compares text only, resolving neither links nor "..". The trailing "/" in folderPath keeps
// neighbours out: for "/tmp/a/", the path "/tmp/a/x" matches, but "/tmp/ab/x" and "/tmp/a" itself
// do not.
bool underFolder(const char* path) {
    return path && std::string(path).rfind(folderPath, 0) == 0;
}

bool isFolder(const char* path) {
    return path && std::string(path) + "/" == folderPath;
}

bool exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

int fakeOpen(const char* path, int flags, int mode) {
    if (underFolder(path)) {
        const bool writes = (flags & (O_WRONLY | O_RDWR)) != 0;
        // O_CREAT on a file that already exists makes nothing new, so a read-only folder still
        // allows that open.
        const bool creates = (flags & O_CREAT) != 0 && !exists(path);
        if ((activeFault == FileCallFaults::Fault::readOnlyFile && writes) ||
            (activeFault == FileCallFaults::Fault::readOnlyFolder && creates)) {
            waitIfHeld();
            // Set after the wait, which may itself change errno.
            errno = EACCES;
            return -1;
        }
    }
    return realOpen(path, flags, mode);
}

int fakeAccess(const char* path, int mode) {
    // Only questions about writing are refused. A read-only folder answers so for the folder
    // itself, a read-only file for the paths under it.
    if ((mode & W_OK) &&
        ((activeFault == FileCallFaults::Fault::readOnlyFolder && isFolder(path)) ||
         (activeFault == FileCallFaults::Fault::readOnlyFile && underFolder(path)))) {
        waitIfHeld();
        errno = EACCES;
        return -1;
    }
    return realAccess(path, mode);
}

int fakeUnlink(const char* path) {
    if (underFolder(path)) {
        waitIfHeld();
        errno = EACCES;
        return -1;
    }
    return realUnlink(path);
}

// Looks at neither the descriptor nor the folder: while the disk is "full", each write SQLite
// makes through this hook fails.
ssize_t fullWrite(int, const void*, size_t) {
    waitIfHeld();
    errno = ENOSPC;
    return -1;
}

ssize_t fullPwrite(int, const void*, size_t, off_t) {
    waitIfHeld();
    errno = ENOSPC;
    return -1;
}

void hook(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    // A call this build does not use (pwrite when it writes with lseek and write) is absent.
    vfs->xSetSystemCall(vfs, name, call);
}

template <typename Call>
Call nextCall(const char* name) {
    // RTLD_NEXT finds the definition after this one in the search order, the C library's. A plain
    // lookup could find the function defined here, which would then call itself without end.
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The path a descriptor is open on ("" when the system does not say).
std::string pathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink adds no terminating zero, so the text's length comes from n. A pipe or socket gives
    // a name that is no path, which never falls under the folder.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Whether an open of path with flags meets the fault (errno set when it does).
bool refusesOpen(const char* path, int flags) {
    // A file without a name (O_TMPFILE) is opened on the folder it is made in.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    // O_TMPFILE contains the bit of O_DIRECTORY, so the test above compares the whole mask;
    // otherwise opening a folder to list it would count as making a file. everyFile comes first:
    // it is false from the program's start, so opens made before folderPath is constructed do not
    // read it.
    if (!everyFile.load() || !(underFolder(path) || (unnamed && isFolder(path)))) return false;
    const bool writes = (flags & (O_WRONLY | O_RDWR)) != 0;
    const bool creates = ((flags & O_CREAT) != 0 && !exists(path)) || unnamed;
    // Making a new file is the folder's matter and writing to an existing one the file's, so here
    // readOnlyFile lets an open that creates its file pass.
    if ((activeFault == FileCallFaults::Fault::readOnlyFile && writes && !creates) ||
        (activeFault == FileCallFaults::Fault::readOnlyFolder && creates)) {
        errno = EACCES;
        return true;
    }
    return false;
}

// A path relative to a folder's descriptor is taken as the system would resolve it.
std::string pathAt(int folder, const char* path) {
    if (!path || path[0] == '/' || folder == AT_FDCWD) return path ? path : "";
    return pathOfDescriptor(folder) + "/" + path;
}

// The mode an open's flags say follows them (a file it may create), else 0.
int modeOf(int flags, va_list args) {
    // The mode may be read only when the caller passed one; va_arg without a matching argument is
    // undefined.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace

// The process's own file calls, for Reach::everyFile: each passes to the C library's unless the
// fault refuses it.
extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const WriteCall real = nextCall<WriteCall>("write");
    // The cheap flag is tested first, so the descriptor's path is looked up only under a full
    // disk. Empty writes pass, as they need no space.
    if (everyFile.load() && activeFault == FileCallFaults::Fault::fullDisk && size > 0 &&
        underFolder(pathOfDescriptor(fd).c_str())) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    using FwriteCall = size_t (*)(const void*, size_t, size_t, FILE*);
    static const FwriteCall real = nextCall<FwriteCall>("fwrite");
    // Stood in for separately because the C library's buffered output need not come through the
    // write above. The failure shows at once as 0 items written, not later at a flush.
    if (everyFile.load() && activeFault == FileCallFaults::Fault::fullDisk && size > 0 &&
        count > 0 && underFolder(pathOfDescriptor(::fileno(stream)).c_str())) {
        errno = ENOSPC;
        return 0;
    }
    return real(data, size, count, stream);
}

int open(const char* path, int flags, ...) {
    static const OpenCall real = nextCall<OpenCall>("open");
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return refusesOpen(path, flags) ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const OpenCall real = nextCall<OpenCall>("open64");
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    return refusesOpen(path, flags) ? -1 : real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    using OpenatCall = int (*)(int, const char*, int, int);
    static const OpenatCall real = nextCall<OpenatCall>("openat");
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    // everyFile is tested here as well, before pathAt, to spare ordinary calls the lookup of the
    // folder's path.
    if (everyFile.load() && refusesOpen(pathAt(folder, path).c_str(), flags)) return -1;
    return real(folder, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
    using MkdirCall = int (*)(const char*, mode_t);
    static const MkdirCall real = nextCall<MkdirCall>("mkdir");
    // An existing path passes, so the caller still gets the system's own EEXIST.
    if (everyFile.load() && activeFault == FileCallFaults::Fault::readOnlyFolder &&
        underFolder(path) && !exists(path)) {
        errno = EACCES;
        return -1;
    }
    return real(path, mode);
}

}  // extern "C"

sqlite3_vfs* sqliteUnixLayer() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || !vfs->xSetSystemCall)
        throw std::runtime_error("SQLite's file layer has no system-call hooks");
    return vfs;
}

FileCallFaults::FileCallFaults(Fault fault, const QString& folder, Reach reach) {
    // Thrown before any state is touched, so the fault already in force goes on unchanged.
    if (active) throw std::runtime_error("only one FileCallFaults at a time");
    sqlite3_vfs* vfs = sqliteUnixLayer();
    activeFault = fault;
    folderPath = QDir(folder).absolutePath().toStdString() + "/";
    // These must be read before the hooks go in; afterwards realOpen would be fakeOpen, calling
    // itself.
    realOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    realAccess = reinterpret_cast<AccessCall>(vfs->xGetSystemCall(vfs, "access"));
    realUnlink = reinterpret_cast<UnlinkCall>(vfs->xGetSystemCall(vfs, "unlink"));
    active = true;
    switch (fault) {
        case Fault::readOnlyFile:
        case Fault::readOnlyFolder:
            hook(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&fakeOpen));
            hook(vfs, "access", reinterpret_cast<sqlite3_syscall_ptr>(&fakeAccess));
            // Removing a file needs write permission on its folder, not on the file, so
            // readOnlyFile leaves unlink alone.
            if (fault == Fault::readOnlyFolder)
                hook(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&fakeUnlink));
            break;
        case Fault::fullDisk:
            hook(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&fullWrite));
            hook(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite));
            hook(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite));
            break;
    }
    // Set last: a thread that sees it true also sees the fault and folder stored above.
    everyFile = reach == Reach::everyFile;
}

FileCallFaults::~FileCallFaults() {
    // Cleared first, so the process's own calls pass again before SQLite's table is restored.
    everyFile = false;
    sqlite3_vfs* vfs = sqliteUnixLayer();
    for (const char* name : {"open", "access", "unlink", "write", "pwrite", "pwrite64"})
        vfs->xSetSystemCall(vfs, name, nullptr);  // back to SQLite's own
    active = false;
}

// Call it before starting the work that should fail. It stays armed until letGo, so further
// failing SQLite calls in that time wait too.
void FileCallFaults::holdNextFailure() {
    std::lock_guard lock(hold().mutex);
    hold().armed = true;
}

// False when no call failed within the time. Ask before letGo, since held is cleared once the call
// goes on.
bool FileCallFaults::waitUntilHeld(int timeoutMs) {
    Hold& h = hold();
    std::unique_lock lock(h.mutex);
    return h.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&h] { return h.held; });
}

void FileCallFaults::letGo() {
    Hold& h = hold();
    {
        std::lock_guard lock(h.mutex);
        // Cleared under the lock, so a call about to wait cannot miss it. Later failures return at
        // once until holdNextFailure is called again.
        h.armed = false;
    }
    h.changed.notify_all();
}
