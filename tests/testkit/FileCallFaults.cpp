#include "testkit/FileCallFaults.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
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
OpenCall realOpen = nullptr;
AccessCall realAccess = nullptr;
UnlinkCall realUnlink = nullptr;
bool active = false;

// A failing call held by holdNextFailure, until letGo.
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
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
    h.changed.notify_all();
    h.changed.wait(lock, [&h] { return !h.armed; });
    h.held = false;
}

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
        const bool creates = (flags & O_CREAT) != 0 && !exists(path);
        if ((activeFault == FileCallFaults::Fault::readOnlyFile && writes) ||
            (activeFault == FileCallFaults::Fault::readOnlyFolder && creates)) {
            waitIfHeld();
            errno = EACCES;
            return -1;
        }
    }
    return realOpen(path, flags, mode);
}

int fakeAccess(const char* path, int mode) {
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

}  // namespace

sqlite3_vfs* sqliteUnixLayer() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || !vfs->xSetSystemCall)
        throw std::runtime_error("SQLite's file layer has no system-call hooks");
    return vfs;
}

FileCallFaults::FileCallFaults(Fault fault, const QString& folder) {
    if (active) throw std::runtime_error("only one FileCallFaults at a time");
    sqlite3_vfs* vfs = sqliteUnixLayer();
    activeFault = fault;
    folderPath = QDir(folder).absolutePath().toStdString() + "/";
    realOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    realAccess = reinterpret_cast<AccessCall>(vfs->xGetSystemCall(vfs, "access"));
    realUnlink = reinterpret_cast<UnlinkCall>(vfs->xGetSystemCall(vfs, "unlink"));
    active = true;
    switch (fault) {
        case Fault::readOnlyFile:
        case Fault::readOnlyFolder:
            hook(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&fakeOpen));
            hook(vfs, "access", reinterpret_cast<sqlite3_syscall_ptr>(&fakeAccess));
            if (fault == Fault::readOnlyFolder)
                hook(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&fakeUnlink));
            break;
        case Fault::fullDisk:
            hook(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&fullWrite));
            hook(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite));
            hook(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite));
            break;
    }
}

FileCallFaults::~FileCallFaults() {
    sqlite3_vfs* vfs = sqliteUnixLayer();
    for (const char* name : {"open", "access", "unlink", "write", "pwrite", "pwrite64"})
        vfs->xSetSystemCall(vfs, name, nullptr);  // back to SQLite's own
    active = false;
}

void FileCallFaults::holdNextFailure() {
    std::lock_guard lock(hold().mutex);
    hold().armed = true;
}

bool FileCallFaults::waitUntilHeld(int timeoutMs) {
    Hold& h = hold();
    std::unique_lock lock(h.mutex);
    return h.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&h] { return h.held; });
}

void FileCallFaults::letGo() {
    Hold& h = hold();
    {
        std::lock_guard lock(h.mutex);
        h.armed = false;
    }
    h.changed.notify_all();
}
