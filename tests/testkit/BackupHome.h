#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "data/AppDatabase.h"
#include "testkit/TempFolders.h"

// Test fixture of the backup tests: a temporary home whose Documents hold the program's
// database with a small shop in it (customers, a contract with its months, a payment, the shop's
// name, a user) and a few customer photos. The database object is open until closeDatabase().
class BackupHome {
  public:
    explicit BackupHome(const QString& shopName = QStringLiteral("محل الأمل"), int photos = 3);
    ~BackupHome();
    BackupHome(const BackupHome&) = delete;
    BackupHome& operator=(const BackupHome&) = delete;

    AppDatabase& database() { return *database_; }
    TempFolders& folders() { return folders_; }
    void closeDatabase();

    QString databasePath() const;
    QString photosFolder() const;
    QString backupFolderPath() const;
    // Writes a photo (distinct bytes from the tag) into the photos folder; answers its path.
    QString addPhoto(const QString& name, const QString& tag);

    // Every row of every table of the file at path, read on a connection of its own.
    static std::map<QString, QStringList> dumpFile(const QString& path);
    // The plain files of a folder: base name -> content.
    static std::map<QString, QByteArray> filesIn(const QString& folder);
    // Every file under Documents (relative path -> content), folders as empty entries.
    std::map<QString, QByteArray> documentsTree() const;

  private:
    TempFolders folders_;
    std::unique_ptr<AppDatabase> database_;
};

// One entry of a zip made by a test.
struct TestZipEntry {
    QString name;
    QByteArray bytes;
    bool compress = true;
};
// Writes a zip with exactly these entries, in order (libzip; UTF-8 names).
void writeTestZip(const QString& path, const std::vector<TestZipEntry>& entries);
// The entries of a zip in archive order: name, compression method, size, modification time.
struct TestZipListing {
    QString name;
    int method = 0;
    std::int64_t size = 0;
    qint64 mtime = 0;
};
std::vector<TestZipListing> listTestZip(const QString& path);
// The content of one entry of a zip.
QByteArray readTestZipEntry(const QString& path, const QString& name);
