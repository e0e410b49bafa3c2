#include "DurableImage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace durableimage {
namespace {

// A file descriptor closed with its owner.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

constexpr unsigned statxMask = STATX_TYPE | STATX_INO | STATX_MTIME;

// The identity of a file or folder: the file system's handle of it (on ext4 its inode and the
// inode's generation, which changes when a freed inode is given to a new file, as it soon is).
// Read without opening the file: closing a descriptor of it would drop the process's POSIX
// locks on it (SQLite's).
bool identityOf(int dirFd, const char* name, int flags, std::string& id) {
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(dirFd, name, handle, &mountId, flags) != 0) return false;
    const unsigned char* bytes = buffer + offsetof(file_handle, f_handle);
    static const char digits[] = "0123456789abcdef";
    id = std::to_string(handle->handle_type) + '-';
    for (unsigned i = 0; i < handle->handle_bytes && i < MAX_HANDLE_SZ; ++i) {
        id += digits[bytes[i] >> 4];
        id += digits[bytes[i] & 15];
    }
    return true;
}

bool statOf(int dirFd, const char* name, int flags, struct statx& st, std::string& id) {
    if (::statx(dirFd, name, flags, statxMask, &st) != 0) return false;
    return identityOf(dirFd, name, flags & (AT_EMPTY_PATH | AT_SYMLINK_FOLLOW), id);
}

char kindOf(const struct statx& st) {
    if (S_ISDIR(st.stx_mode)) return 'd';
    if (S_ISLNK(st.stx_mode)) return 'l';
    if (S_ISREG(st.stx_mode)) return 'f';
    return 0;
}

std::atomic<unsigned> temporaries{0};

std::string temporaryIn(const std::string& image) {
    return image + "/.t-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies everything from the start of from into to (both open).
bool copyContent(int from, int to) {
    off_t in = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, in);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(to, buffer, static_cast<std::size_t>(n))) return false;
        in += n;
    }
}

// Writes a copy of the open file into the image as the content of its identity, with its
// modification time; in one rename, so a kill midway leaves the earlier content.
bool keepFile(const std::string& image, int fd, const struct statx& st, const std::string& id) {
    const std::string temporary = temporaryIn(image);
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0) return false;
    const timespec times[2] = {{st.stx_mtime.tv_sec, static_cast<long>(st.stx_mtime.tv_nsec)},
                               {st.stx_mtime.tv_sec, static_cast<long>(st.stx_mtime.tv_nsec)}};
    if (!copyContent(fd, out.get()) || ::futimens(out.get(), times) != 0 ||
        ::rename(temporary.c_str(), (image + "/f-" + id).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The entries of an open folder, one line each: kind, identity, name and a link's target,
// separated by tabs.
bool listFolder(int fd, std::string& lines) {
    Fd listing(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() < 0) return false;
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return false;
    listing.release();
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct statx st {};
        std::string id;
        if (!statOf(::dirfd(dir), name.c_str(), AT_SYMLINK_NOFOLLOW, st, id)) {
            if (errno == ENOENT) continue;  // gone while listed
            ok = false;
            break;
        }
        const char kind = kindOf(st);
        if (!kind) continue;
        std::string target;
        if (kind == 'l') {
            char buffer[4096];
            const ssize_t n = ::readlinkat(::dirfd(dir), name.c_str(), buffer, sizeof buffer);
            if (n > 0) target.assign(buffer, static_cast<std::size_t>(n));
        }
        lines += std::string(1, kind) + '\t' + id + '\t' + name + '\t' + target + '\n';
    }
    ::closedir(dir);
    return ok;
}

bool keepFolder(const std::string& image, int fd, const std::string& id) {
    std::string lines;
    if (!listFolder(fd, lines)) return false;
    const std::string temporary = temporaryIn(image);
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0 || !writeAll(out.get(), lines.data(), lines.size()) ||
        ::rename(temporary.c_str(), (image + "/d-" + id).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Keeps what fd is now: a file's content or a folder's entries.
bool keep(const std::string& image, int fd) {
    struct statx st {};
    std::string id;
    if (!statOf(fd, "", AT_EMPTY_PATH, st, id)) return false;
    if (S_ISDIR(st.stx_mode)) return keepFolder(image, fd, id);
    if (!S_ISREG(st.stx_mode)) return true;
    // Read through fd itself when it can be read: closing another descriptor of the file would
    // drop the process's POSIX locks on it (SQLite's).
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode >= 0 && (mode & O_ACCMODE) != O_WRONLY) return keepFile(image, fd, st, id);
    // A file opened for writing only holds no lock of SQLite's: a fresh descriptor reads it.
    Fd reading(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    return reading.get() >= 0 && keepFile(image, reading.get(), st, id);
}

std::string readText(const std::string& path) {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return {};
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void writeText(const std::string& path, const std::string& text) {
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0 || !writeAll(out.get(), text.data(), text.size()))
        fail("cannot write " + path);
}

// Keeps a folder and everything in it, as the beginning of an image.
void keepTree(const std::string& image, const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || !keep(image, fd.get())) fail("cannot keep the folder " + folder);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        const auto status = entry.symlink_status(error);
        if (status.type() == std::filesystem::file_type::directory) {
            keepTree(image, path);
        } else if (status.type() == std::filesystem::file_type::regular) {
            Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (file.get() < 0 || !keep(image, file.get())) fail("cannot keep the file " + path);
        }
    }
    if (error) throw std::runtime_error("cannot list " + folder + ": " + error.message());
}

void copyOut(const std::string& from, const std::string& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail("cannot read " + from);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) fail("cannot read " + from);
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0 || !copyContent(in.get(), out.get())) fail("cannot write " + to);
    const timespec times[2] = {st.st_mtim, st.st_mtim};
    ::futimens(out.get(), times);
}

// Makes the folder of the identity at path, with what the image holds of it.
void build(const std::string& image, const std::string& id, const std::string& path, int depth) {
    if (depth > 64) throw std::runtime_error("folders nested too deep in the image");
    if (::mkdir(path.c_str(), 0755) != 0) fail("cannot make " + path);
    // A folder never synced since it was made has no durable entries.
    const std::string lines = readText(image + "/d-" + id);
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(at, end - at);
        at = end + 1;
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        const std::size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
        if (c == std::string::npos || a != 1) throw std::runtime_error("a broken folder record");
        const char kind = line[0];
        const std::string child = line.substr(a + 1, b - a - 1);
        const std::string target = path + '/' + line.substr(b + 1, c - b - 1);
        if (kind == 'd') {
            build(image, child, target, depth + 1);
        } else if (kind == 'l') {
            if (::symlink(line.substr(c + 1).c_str(), target.c_str()) != 0)
                fail("cannot make " + target);
        } else {
            const std::string content = image + "/f-" + child;
            if (::access(content.c_str(), F_OK) == 0) {
                copyOut(content, target);
            } else {
                // Named durably, never synced: no data.
                Fd empty(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
                if (empty.get() < 0) fail("cannot make " + target);
            }
        }
    }
}

}  // namespace

bool recordSync(const std::string& image, int fd) {
    static std::mutex serial;
    // One at a time: two syncs of one file from two threads keep the later content.
    std::lock_guard lock(serial);
    const int saved = errno;
    const bool kept = keep(image, fd);
    errno = saved;
    return kept;
}

void beginImage(const std::string& root, const std::string& image) {
    std::error_code error;
    std::filesystem::remove_all(image, error);
    if (::mkdir(image.c_str(), 0755) != 0) fail("cannot make " + image);
    keepTree(image, root);
    struct statx st {};
    std::string id;
    if (!statOf(AT_FDCWD, root.c_str(), 0, st, id)) fail("cannot read " + root);
    writeText(image + "/root", id);
}

void rebuildFromImage(const std::string& image, const std::string& root) {
    const std::string id = readText(image + "/root");
    if (id.empty()) throw std::runtime_error("no image in " + image);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (error) throw std::runtime_error("cannot remove " + root + ": " + error.message());
    build(image, id, root, 0);
}

}  // namespace durableimage
