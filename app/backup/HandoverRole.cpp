/*
 * Keeps this computer's hand-over role in a process-wide cache backed by a one-word text file.
 * Loading fills the cache from the file once; writing changes the cache first and the file second,
 * so the running program follows the new role even when the disk refuses it.
 */
#include "backup/HandoverRole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Platform.h"
#include "platform/WholeFile.h"

namespace {

std::optional<HandoffRole>& cachedRole() {
    static std::optional<HandoffRole> role;
    return role;
}

HandoffRole roleFromText(const QString& text) {
    // Surrounding white space is ignored but case is not: "holder" with a line break after it is
    // holder, "Holder" is unknown.
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("holder")) return HandoffRole::holder;
    if (trimmed == QLatin1String("notHolder")) return HandoffRole::notHolder;
    return HandoffRole::unknown;
}

QString roleName(HandoffRole role) {
    switch (role) {
        case HandoffRole::holder:
            return QStringLiteral("holder");
        case HandoffRole::notHolder:
            return QStringLiteral("notHolder");
        case HandoffRole::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

HandoffRole readRoleFile() {
    try {
        const auto path = handoverRoleFile();
        if (!path) return HandoffRole::unknown;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) return HandoffRole::unknown;
        return roleFromText(QString::fromUtf8(file.readAll()));
    } catch (...) {
        return HandoffRole::unknown;
    }
}

}  // namespace

std::optional<QString> handoverRoleFile() {
    const auto folder = Platform::knownFolders().applicationSupport();
    if (!folder) return std::nullopt;
    return QDir(*folder).filePath(QStringLiteral("دور-التسليم.txt"));
}

HandoffRole loadHandoverRole() {
    auto& cached = cachedRole();
    // An unknown result is cached as well, so a missing or unreadable file is not tried again
    // until a write or a reset.
    if (!cached) cached = readRoleFile();
    return *cached;
}

void loadHandoverRoleQuietly() {
    try {
        loadHandoverRole();
    } catch (...) {
    }
}

void writeHandoverRole(HandoffRole role) {
    cachedRole() = role;
    try {
        const auto path = handoverRoleFile();
        if (!path) return;
        // The application-support folder may not exist yet on a first run, and the file could not
        // be created without it.
        QDir().mkpath(QFileInfo(*path).absolutePath());
        try {
            writeWholeFile(*path, roleName(role).toUtf8());
        } catch (...) {
            // The role written before is no longer this computer's: the next start reads none
            // (unknown) rather than an old one.
            QFile::remove(*path);
        }
    } catch (...) {
    }
}

std::optional<HandoffRole> cachedHandoverRole() {
    return cachedRole();
}

void resetHandoverRoleCache() {
    cachedRole().reset();
}
