#pragma once

#include <QFile>
#include <QString>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// Makes a real folder refuse every change of its entries for the lifetime of the object: Linux's
// immutable attribute, which the superuser meets too (a test running as root could not make a
// folder read-only by its mode). Nothing can be created, removed or renamed in it; the calls fail
// with "operation not permitted". made() is false where the file system or the system does not
// allow it (the test then skips).
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
#ifdef __linux__
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            made_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
#endif
    }
    ~ImmutableFolder() {
#ifdef __linux__
        if (!made_) return;
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
#endif
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool made() const {
        return made_;
    }

  private:
    QByteArray path_;
    bool made_ = false;
};
