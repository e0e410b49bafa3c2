#include "backup/Handover.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "backup/BackupFileOps.h"
#include "backup/DeviceIdentity.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "shell/FileSystemError.h"

namespace {

// A Drive client of one call, the program's folder (made when asked; none when missing) and
// the named hand-over file in it: of several, the newest by Drive's modification time (the one
// the last write replaced), the others kept aside to be removed at the next write.
struct FolderFile {
    std::unique_ptr<DriveClient> client;
    std::optional<QString> folder;
    std::optional<DriveFileEntry> file;
    std::vector<DriveFileEntry> older;
};
QCoro::Task<FolderFile> openFolderFile(QString name, bool createFolder) {
    FolderFile out;
    auto opening = openDriveClient();
    out.client = co_await std::move(opening);
    auto finding = findBackupFolder(*out.client, createFolder);
    out.folder = co_await std::move(finding);
    if (!out.folder) co_return out;
    auto looking = out.client->filesNamed(name, *out.folder);
    std::vector<DriveFileEntry> files = co_await std::move(looking);
    if (files.empty()) co_return out;
    out.file = files.front();
    out.older.assign(files.begin() + 1, files.end());
    co_return out;
}

// Replaces the content of the file found, or creates it in the folder; then removes the older
// files of the same name, so that every later read finds the content written here.
QCoro::Task<void> putContent(FolderFile& at, QString name, QIODevice* content,
                             TransferProgress progress = {}) {
    if (at.file) {
        auto updating = at.client->updateContent(at.file->id, content, progress);
        co_await std::move(updating);
    } else {
        auto creating =
            at.client->createFile(name, at.folder.value(), std::nullopt, content, progress);
        co_await std::move(creating);
    }
    for (const DriveFileEntry& stale : at.older) {
        try {
            auto removing = at.client->deleteFile(stale.id);
            co_await std::move(removing);
        } catch (...) {
            // Older than the one written, it is never read; the next write tries again.
        }
    }
}

// The two files in the linked account's Drive folder, each call with a client of its own.
class GoogleDriveHandover final : public HandoverDrive {
  public:
    QCoro::Task<bool> handoverZipExists() override {
        try {
            auto opening = openFolderFile(handoverDataFileName(), false);
            const FolderFile at = co_await std::move(opening);
            co_return at.file.has_value();
        } catch (...) {
            rethrowAsDriveError(QStringLiteral("مقدرناش نقرا من درايف: "), offlineSentence());
        }
    }

    QCoro::Task<std::optional<QString>> readHandoverStateText() override {
        try {
            auto opening = openFolderFile(handoverStateFileName(), false);
            const FolderFile at = co_await std::move(opening);
            if (!at.file) co_return std::nullopt;
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            // The listing's size tells a state file cut short from a whole one.
            auto downloading = at.client->download(at.file->id, &sink, {}, listedSize(*at.file));
            co_await std::move(downloading);
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = strict.decode(sink.data());
            // Not UTF-8: as unreadable as a file that is no JSON (parseHandoverState).
            if (strict.hasError()) co_return QString();
            co_return text;
        } catch (...) {
            rethrowAsDriveError(QStringLiteral("مقدرناش نقرا الملف: "), offlineSentence());
        }
    }

    QCoro::Task<void> writeHandoverStateText(QString text) override {
        try {
            auto opening = openFolderFile(handoverStateFileName(), true);
            FolderFile at = co_await std::move(opening);
            QBuffer content;
            content.setData(text.toUtf8());
            content.open(QIODevice::ReadOnly);
            auto putting = putContent(at, handoverStateFileName(), &content);
            co_await std::move(putting);
        } catch (...) {
            rethrowAsDriveError(QStringLiteral("مقدرناش نكتب الملف: "), offlineSentence());
        }
    }

    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder,
                                                            TransferProgress progress) override {
        try {
            auto opening = openFolderFile(handoverDataFileName(), false);
            const FolderFile at = co_await std::move(opening);
            if (!at.file) co_return std::nullopt;
            auto saving = saveMediaToFile(*at.client, at.file->id,
                                          QDir(folder).filePath(handoverDataFileName()), progress,
                                          listedSize(*at.file));
            co_return co_await std::move(saving);
        } catch (...) {
            rethrowAsDriveError(QStringLiteral("مقدرناش ننزّل الملف: "), offlineSentence());
        }
    }

    QCoro::Task<void> uploadHandoverZip(QString file, TransferProgress progress) override {
        try {
            QFile content(file);
            if (!content.open(QIODevice::ReadOnly)) {
                const FileSystemError::Cause cause = lastSourceFailureCause(file);
                throw FileSystemError(content.errorString(), file, cause);
            }
            auto opening = openFolderFile(handoverDataFileName(), true);
            FolderFile at = co_await std::move(opening);
            auto putting = putContent(at, handoverDataFileName(), &content, progress);
            co_await std::move(putting);
        } catch (...) {
            rethrowAsDriveError(QStringLiteral("جوجل درايف رفض الرفع: "), offlineSentence());
        }
    }
};

std::shared_ptr<HandoverDrive>& installedDrive() {
    static std::shared_ptr<HandoverDrive> drive;
    return drive;
}

}  // namespace

HandoverComputer thisComputer() {
    return HandoverComputer{deviceIdentity(), deviceLabel()};
}

HandoverDrive& handoverDrive() {
    std::shared_ptr<HandoverDrive>& drive = installedDrive();
    if (!drive) drive = std::make_shared<GoogleDriveHandover>();
    return *drive;
}

void setHandoverDrive(std::shared_ptr<HandoverDrive> drive) {
    installedDrive() = std::move(drive);
}
