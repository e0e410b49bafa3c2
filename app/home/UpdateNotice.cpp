/*
 * Decides whether the stored settings advertise a newer program version and opens its download
 * page. Both providers load the settings map from the database and pass it through
 * latestUpdateInfo; the sign-in one then also drops a version already seen. They differ in what
 * they follow: one has no dependencies, the other is computed again with the data revision. Links
 * are checked when they are opened, not when the notice is made.
 */
#include "home/UpdateNotice.h"

#include <QCoroFuture>
#include <QUrl>

#include "data/AppDatabase.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "shell/ScopedProvider.h"

namespace {

// The whole part must be a number: "5b" gives 0, not 5.
int versionPart(const QStringList& parts, int i) {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const int n = parts[i].trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

// The first differing part decides, compared as a number: 1.10.0 is newer than 1.9.9 because 10 >
// 9. Equal versions are not newer, so 1.6 and 1.6.0 count as the same, and a fourth part is
// ignored.
bool isNewerVersion(const QString& candidate, const QString& current) {
    const QStringList a = candidate.split(QLatin1Char('.'));
    const QStringList b = current.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const int x = versionPart(a, i);
        const int y = versionPart(b, i);
        if (x != y) return x > y;
    }
    return false;
}

std::optional<UpdateNotice> latestUpdateInfo(const SettingsMap& settings) {
    const QString version = settings.value(QStringLiteral("latest_app_version")).trimmed();
    if (version.isEmpty() || !isNewerVersion(version)) return std::nullopt;
    // An empty link does not hold the notice back; openUpdateLink answers it with an error text.
    return UpdateNotice{settings.value(QStringLiteral("latest_app_url")).trimmed(), version};
}

std::unique_ptr<FutureProvider<std::optional<UpdateNotice>>> UpdateNoticeProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<std::optional<UpdateNotice>>(
        scope, {}, [](ScopeRef scope) -> QCoro::Task<std::optional<UpdateNotice>> {
            QFuture<SettingsMap> loading = loadSettingsMap(scope->database());
            const SettingsMap map = co_await loading;
            auto notice = latestUpdateInfo(map);
            if (!notice) co_return std::nullopt;
            const QString seen = map.value(QStringLiteral("latest_app_seen")).trimmed();
            // The seen version is a threshold, not an exact match: after 1.6.0 was seen, 1.6.0 and
            // anything older stay silent, while 1.6.1 is shown.
            if (!seen.isEmpty() && !isNewerVersion(notice->version, seen)) co_return std::nullopt;
            co_return notice;
        });
}

FutureProvider<std::optional<UpdateNotice>>& updateNoticeProvider(AppScope& scope) {
    return scope.provider<UpdateNoticeProviderTag>();
}

std::unique_ptr<FutureProvider<std::optional<UpdateNotice>>> HomeUpdateNoticeProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<std::optional<UpdateNotice>>(
        scope, {&scope.dataRevision()},
        [](ScopeRef scope) -> QCoro::Task<std::optional<UpdateNotice>> {
            QFuture<SettingsMap> loading = loadSettingsMap(scope->database());
            const SettingsMap map = co_await loading;
            co_return latestUpdateInfo(map);
        });
}

FutureProvider<std::optional<UpdateNotice>>& homeUpdateNoticeProvider(AppScope& scope) {
    return scope.provider<HomeUpdateNoticeProviderTag>();
}

std::unique_ptr<StateProvider<QSet<QString>>> SeenUpdateVersionsTag::create(AppScope&) {
    return std::make_unique<StateProvider<QSet<QString>>>(QSet<QString>());
}

StateProvider<QSet<QString>>& seenUpdateVersions(AppScope& scope) {
    return scope.provider<SeenUpdateVersionsTag>();
}

std::optional<QString> openUpdateLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A link without a scheme, such as a bare host name, is refused here because its scheme is
    // empty.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QStringLiteral("لينك التحديث مش مظبوط");
    try {
        // A refusal and an exception from the opener end alike, in the text below.
        if (Platform::urlOpener().open(url)) return std::nullopt;
    } catch (...) {
    }
    return QStringLiteral("مقدرناش نفتح صفحة التحديث");
}
