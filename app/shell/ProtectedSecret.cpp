/*
 * Stores small secrets in files, sealed by the platform's token protection when it answers and
 * otherwise as plain bytes behind a mark. Saving goes through protectSecret and then
 * writeSecretFile; loading reads the file, tells the form by the mark, and may pass the secret
 * through the same two steps again to replace an outdated form. A flag kept for the whole run
 * links them: protectSecret sets or clears it, and loadSecret consults it before such a rewrite.
 * Saving reports failures by throwing, while loading and deleting swallow them.
 */
#include "shell/ProtectedSecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "platform/Platform.h"
#include "platform/TokenProtection.h"
#include "platform/WholeFile.h"
#include "shell/FileSystemError.h"

namespace {

// This prefix alone tells plain files from sealed ones. If it changed, files already stored with
// it would be taken for sealed bytes.
const QByteArray unprotectedMark = QByteArrayLiteral("ZRPL1");

// Once the system's protection has failed in this run, an unprotected file is not offered to it
// again at every load (a keyring that does not answer costs its whole wait each time).
bool& protectionFailedThisRun() {
    static bool failed = false;
    return failed;
}

// Writes the stored bytes over the file, readable by the user alone, in a folder of the user
// alone. Throws FileSystemError.
void writeSecretFile(const QString& path, const QByteArray& stored) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("cannot make the secret's folder"), folder);
    // Applied at every write, so a folder that was there before is covered as well as one just
    // made.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WholeFileOptions ownerOnly;
    ownerOnly.ownerOnly = true;
    try {
        writeWholeFile(path, stored, ownerOnly);
    } catch (const std::filesystem::filesystem_error& e) {
        throw FileSystemError(
            QStringLiteral("cannot write the secret's file: ") + QString::fromLocal8Bit(e.what()),
            path, fileFailureCause(e.code()));
    }
}

// A file that is missing and one that cannot be opened both give none. An empty file gives an
// empty array, which callers treat as stored bytes.
std::optional<QByteArray> readSecretFile(const SecretFile& secret) {
    const auto path = secretFilePath(secret);
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The stored bytes of plain bytes: the system's form, else the unprotected one. The second
// member is true for the unprotected form.
QCoro::Task<std::pair<QByteArray, bool>> protectSecret(QString entry, QByteArray plain) {
    const auto sealed = co_await Platform::tokenProtection().protect(entry, plain);
    if (sealed) {
        // One success, for instance in saveSecret, which asks the protection whatever the flag
        // says, lets later loads try to seal unprotected files again.
        protectionFailedThisRun() = false;
        co_return std::pair{*sealed, false};
    }
    protectionFailedThisRun() = true;
    co_return std::pair{unprotectedMark + plain, true};
}

}  // namespace

std::optional<QString> secretFilePath(const SecretFile& file) {
    std::optional<QString> folder;
    try {
        folder = Platform::knownFolders().applicationSupport();
    } catch (...) {
        return std::nullopt;
    }
    if (!folder) return std::nullopt;
    return QDir(*folder).filePath(file.fileName);
}

// The parameters are taken by value so that they live in the coroutine and stay valid across
// co_await.
QCoro::Task<void> saveSecret(SecretFile file, QByteArray plain) {
    // Settled first, so that without a folder nothing is handed to the system's protection.
    const auto path = secretFilePath(file);
    if (!path)
        throw FileSystemError(QStringLiteral("the system names no application-support folder"),
                              QString());
    auto protecting = protectSecret(file.entry, std::move(plain));
    const auto [stored, unprotected] = co_await std::move(protecting);
    (void)unprotected;
    writeSecretFile(*path, stored);
}

QCoro::Task<std::optional<QByteArray>> loadSecret(
    SecretFile file, OlderSecretForm older, std::function<bool(const QByteArray& plain)> accepted) {
    try {
        const auto stored = readSecretFile(file);
        if (!stored) co_return std::nullopt;
        const bool unprotectedForm = stored->startsWith(unprotectedMark);
        std::optional<QByteArray> plain;
        // Stays true for the marked form and for bytes only the older reader understood; it is
        // cleared only when the system's protection opened them.
        bool stale = true;
        if (unprotectedForm) {
            plain = stored->mid(unprotectedMark.size());
        } else {
            plain = co_await Platform::tokenProtection().unprotect(file.entry, *stored);
            if (plain)
                stale = false;
            else if (older)
                plain = older(*stored);
        }
        // A secret that is refused leaves its file untouched, since the rewrite comes after this
        // test.
        if (!plain || (accepted && !accepted(*plain))) co_return std::nullopt;
        // An older form is always tried; a marked one only while the protection has not failed in
        // this run.
        const bool tryAgain = !unprotectedForm || !protectionFailedThisRun();
        if (stale && tryAgain) {
            try {
                const auto [rewritten, stillUnprotected] =
                    co_await protectSecret(file.entry, *plain);
                // Skips the write only when a marked file would get the same marked bytes again.
                // An older form is replaced even if the result is unprotected.
                if (!(stillUnprotected && unprotectedForm)) {
                    const auto path = secretFilePath(file);
                    if (path) writeSecretFile(*path, rewritten);
                }
            } catch (...) {
                // The secret still reads; the next load tries the rewrite again.
            }
        }
        co_return plain;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> deleteSecret(SecretFile file) {
    try {
        const auto path = secretFilePath(file);
        if (path && QFile::exists(*path)) QFile::remove(*path);
    } catch (...) {
    }
    // Kept apart from the file's removal, so that a failure there does not keep the protection
    // from forgetting its entry.
    try {
        co_await Platform::tokenProtection().forget(file.entry);
    } catch (...) {
    }
}

SecretProtection secretProtection(const SecretFile& file) {
    // A file that exists but cannot be opened also counts as nothing stored.
    const auto stored = readSecretFile(file);
    if (!stored) return SecretProtection::none;
    if (stored->startsWith(unprotectedMark)) return SecretProtection::unprotected;
    if (Platform::tokenProtection().isItsForm(*stored)) return SecretProtection::byTheSystem;
    return SecretProtection::unprotected;
}

QString unprotectedSecretSentence(const QString& what) {
    // The literal begins with a space, so the name passed in needs none at its end.
    return what + QStringLiteral(
                      " متخزّن على الجهاز ده من غير حماية النظام، في ملف ليك إنت بس — مفيش خزنة "
                      "مفاتيح شغالة على الكمبيوتر.");
}
