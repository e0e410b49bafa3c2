#pragma once

#include <system_error>

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Where a shared file went, and whether it was shown to the user there (its folder opened).
struct SharedFile {
    QString path;
    bool shown = false;
};

// Hands a made file (a PDF, a picture) to the user to send on.
class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    // folderName and fileName are single plain names (no separators, not "." or ".."); names
    // made from data are cleaned by the caller first. Answers where the file went.
    virtual SharedFile share(const QString& folderName, const QString& fileName,
                             const QByteArray& bytes) = 0;
    // Hands a file that already lies on disk (a backup) to the user to send on, with the text
    // and subject a message would carry. Throws when the file cannot be handed over.
    virtual void shareFile(const QString& path, const QString& text, const QString& subject) = 0;
};

// The desktop has no share sheet: the file is saved into the named folder of Documents (or is
// already on disk), shown in the file manager, and its path is put on the clipboard.
class DesktopShareSheet final : public ShareSheet {
  public:
    SharedFile share(const QString& folderName, const QString& fileName,
                     const QByteArray& bytes) override;
    // The file shown in the file manager and its path put on the clipboard; the text and the
    // subject have nowhere to go.
    void shareFile(const QString& path, const QString& text, const QString& subject) override;
};

// True for a name that stays one entry of the folder it is joined to: not empty, not "." or
// "..", and without "/", "\" or NUL.
bool isPlainFileName(const QString& name);

// The sentence of a file or folder in Documents that could not be saved, by the system's error:
// a folder that may not be written (or a read-only disk), no space left, a folder that is not
// there (or another file or folder standing under the name), anything else.
QString saveFailureSentence(const std::error_code& error);
// The same for the system's last error (errno; on Windows the thread's last error), read right
// after the failed call.
QString lastSaveFailureSentence();

// The folder of that name in Documents, made when missing. Fails with an Arabic sentence when
// there is no Documents folder, the name is not plain or the folder cannot be made (the
// sentence of its cause).
QString documentsSubfolder(const QString& folderName);

// Writes the bytes as fileName in folder, replacing a file of that name (writeWholeFile: written
// aside, synced and renamed, so a failed write leaves nothing behind and the old file untouched).
// Answers the path once the bytes are on the disk. Fails with an Arabic sentence (the sentence of
// its cause).
QString writeFileInFolder(const QString& folder, const QString& fileName, const QByteArray& bytes);
// The same with the file's bytes written by write, in as many pieces as it likes (false, or a
// throw, when a piece could not be written): a long file need not stand whole in memory.
QString writeFileInFolder(const QString& folder, const QString& fileName,
                          const std::function<bool(QIODevice&)>& write);
