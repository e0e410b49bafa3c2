#pragma once

#include <QString>
#include <array>
#include <system_error>

struct sqlite3_vfs;

// SQLite's Unix file layer, whose system calls the test helpers below replace; throws when this
// SQLite has no such hooks.
sqlite3_vfs* sqliteUnixLayer();

// Makes SQLite's file layer meet a read-only file, a read-only folder or a full disk for the
// lifetime of the object, for the files under one folder. It works through SQLite's own hooks
// for the system calls of its Unix file layer, so SQLite answers exactly as it does in the field
// (a test running as root could not make a real folder read-only). Only one at a time; make and
// end it while no connection is busy (before the program starts, once it waits on a screen).
class FileCallFaults {
  public:
    enum class Fault {
        readOnlyFile,    // files under the folder open for reading only
        readOnlyFolder,  // nothing can be created or removed in the folder
        fullDisk,        // every write fails with "no space left on device"
    };

    // What meets the fault: SQLite's file layer alone, or every file call of the process (Qt's
    // files, the program's own writes, SQLite) on a file under the folder. For every file call
    // the process's own open, openat, mkdir, write and fwrite are taken first (defined in the test
    // program, so the shared libraries' calls come here too): the folder refuses to create a
    // file or folder (readOnlyFolder), a file there refuses to open for writing (readOnlyFile),
    // every write to a file there fails with no space left (fullDisk). The C library's own
    // calls inside it (fopen's open, fflush's write) do not pass through them.
    enum class Reach { sqlite, everyFile };

    FileCallFaults(Fault fault, const QString& folder, Reach reach = Reach::sqlite);
    ~FileCallFaults();

    // The next call the fault fails waits inside SQLite until letGo(), whether or not the fault
    // has ended by then: a test can act while a connection is in the middle of a failing try
    // (the one time a fault may end while a connection is busy: the call waiting fails as it
    // would have, and the calls after it meet the file as it is).
    static void holdNextFailure();
    // Waits until a call is held (false when none came within timeoutMs).
    static bool waitUntilHeld(int timeoutMs = 15000);
    static void letGo();
    FileCallFaults(const FileCallFaults&) = delete;
    FileCallFaults& operator=(const FileCallFaults&) = delete;
};

// The faults of a disk that refuses a file being written, each with the system's error a writer
// meets: a full disk and a folder that may not be written (for Reach::everyFile).
struct RefusingDisk {
    const char* name;
    FileCallFaults::Fault fault;
    std::errc cause;
};
inline constexpr std::array<RefusingDisk, 2> refusingDisks{{
    {"a full disk", FileCallFaults::Fault::fullDisk, std::errc::no_space_on_device},
    {"a folder that may not be written", FileCallFaults::Fault::readOnlyFolder,
     std::errc::permission_denied},
}};
