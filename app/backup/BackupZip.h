#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The backup zip itself, through libzip: writing one, and reading one that may come from
// anywhere (a chat, a cable, a stranger), whose every entry is checked before anything is
// written from it.

// Called from the writing thread with the share of the archive written, 0 to 1.
using ZipWriteProgress = std::function<void(double)>;

// Writes the archive at path (a new file): the database file as "morvek.sqlite", deflated at
// the fastest level, then each photo as "صور/" + its base name, stored, in the order given; UTF-8
// names, each entry with its file's modification time and mode. The file is synced to disk when it
// is complete. On failure the file is removed and the error raised (a FileSystemError).
void writeBackupZip(const QString& path, const QString& databaseFile, const QStringList& photos,
                    const ZipWriteProgress& progress = {});

// The limits a zip from outside must keep.
struct ZipLimits {
    std::int64_t maxEntries = 200'000;
    std::int64_t maxDatabaseBytes = std::int64_t(8) << 30;
    std::int64_t maxPhotoBytes = std::int64_t(32) << 20;
    std::int64_t maxTotalBytes = std::int64_t(64) << 30;
    // No entry, whatever its size, unpacks to more than maxRatio times its packed size plus
    // ratioSlackBytes (photos are stored and a database deflates a few times, never a
    // thousandfold; the slack lets small entries pass).
    std::int64_t maxRatio = 200;
    std::int64_t ratioSlackBytes = std::int64_t(64) << 10;
    // Nor does the whole archive unpack to more than maxArchiveRatio times its packed entries
    // plus archiveSlackBytes: many small entries may not add up to a bomb either.
    std::int64_t maxArchiveRatio = 50;
    std::int64_t archiveSlackBytes = std::int64_t(64) << 20;
};
// The limits in force (tests may lower them).
ZipLimits zipLimits();
void setZipLimitsForTesting(std::optional<ZipLimits> limits);

// Whether a photo's base name may be written into the photos folder: not empty, not "." or
// "..", without separators, ":", control characters or the characters Windows refuses, not a
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension), not ending
// in a dot or a blank.
bool isSafePhotoBaseName(const QString& name);

// A backup zip opened for reading. Opening reads the directory and checks every entry: a
// name that is absolute or has an element that is empty, ".", "..", a drive or a device name, a
// ":" or a control character, a photo whose base name is not safe, too many entries, an entry or
// a total beyond the limits, an entry or the whole archive unpacking far beyond its packed size:
// the whole zip is refused (BackupError with the Arabic sentence) before anything is written.
class BackupArchive {
  public:
    struct Photo {
        std::uint64_t index;
        QString baseName;
        std::int64_t size;
    };

    explicit BackupArchive(const QString& path);
    ~BackupArchive();
    BackupArchive(const BackupArchive&) = delete;
    BackupArchive& operator=(const BackupArchive&) = delete;

    // The entry named exactly "morvek.sqlite", when there is one.
    bool hasDatabase() const { return database_.has_value(); }
    std::int64_t databaseSize() const { return databaseSize_; }
    const std::vector<Photo>& photos() const { return photos_; }
    std::int64_t totalSize() const { return totalSize_; }

    // Writes the database entry to a new file at path, synced and its size read back
    // (writeFileInPlace); raises BackupError when there is none or the entry is damaged, a
    // FileSystemError of its cause when the file cannot be written whole. The partly written
    // file is removed on failure.
    void extractDatabase(const QString& path) const;
    // Writes one photo entry to path; as extractDatabase.
    void extractPhoto(const Photo& photo, const QString& path) const;

  private:
    void extract(std::uint64_t index, std::int64_t size, const QString& path) const;
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::optional<std::uint64_t> database_;
    std::int64_t databaseSize_ = 0;
    std::vector<Photo> photos_;
    std::int64_t totalSize_ = 0;
};

// The sentences of the refusals of a zip.
QString cannotOpenBackupSentence();  // "ملف النسخة تالف — مش قادرين نفتحه"
QString missingBackupSentence();     // "ملف النسخة مش موجود"
QString noDatabaseEntrySentence();  // "الملف ده مش نسخة بيلومار — جوّاه مفيش بيانات التطبيق. ..."
QString unsafeEntriesSentence();    // an entry name that could write outside its place
QString oversizedBackupSentence();  // too many or too large entries, or no room for them
