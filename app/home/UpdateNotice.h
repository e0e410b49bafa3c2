#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "security/AppSettings.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// This program's version, the newer one the settings may advertise, and the providers that
// tell the user of it: the page after sign-in (once per version) and the home's banner.

// This program's version.
inline constexpr char currentAppVersion[] = "1.5.9";

// A newer version advertised in the settings: the download link (may be empty) and the version.
struct UpdateNotice {
    QString link;
    QString version;
    bool operator==(const UpdateNotice&) const = default;
};

// Whether candidate is newer than current, comparing the first three dotted parts as numbers
// (a part that is no number, or is missing, counts as 0).
bool isNewerVersion(const QString& candidate,
                    const QString& current = QString::fromLatin1(currentAppVersion));
// The advertised update when its version is newer than this program's.
std::optional<UpdateNotice> latestUpdateInfo(const SettingsMap& settings);

// The notice for the page after sign-in: none when its version was already seen. Computed once
// per run (it does not follow the data revision).
struct UpdateNoticeProviderTag {
    using Provider = FutureProvider<std::optional<UpdateNotice>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::optional<UpdateNotice>>& updateNoticeProvider(AppScope& scope);
// The notice for the home banner, read again after every raise of the revision.
struct HomeUpdateNoticeProviderTag {
    using Provider = FutureProvider<std::optional<UpdateNotice>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::optional<UpdateNotice>>& homeUpdateNoticeProvider(AppScope& scope);

// The versions whose page was seen or passed in this run; the page does not come back for them.
struct SeenUpdateVersionsTag {
    using Provider = StateProvider<QSet<QString>>;
    static std::unique_ptr<Provider> create(AppScope&);
};
StateProvider<QSet<QString>>& seenUpdateVersions(AppScope& scope);

// Opens the download page: none when opened, else the text to show. Only http and https links
// with a host are opened.
std::optional<QString> openUpdateLink(const QString& link);
