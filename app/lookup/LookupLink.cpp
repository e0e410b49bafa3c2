#include "lookup/LookupLink.h"

#include <QUrl>
#include <QUrlQuery>

#ifndef PELLOMAR_LOOKUP_BASE_URL
#error "the build names the lookup server's base address in PELLOMAR_LOOKUP_BASE_URL"
#endif

namespace {

void addItem(QUrlQuery& query, const QString& key, const QString& value) {
    // QUrlQuery keeps "+" as it is, which a page that reads the query as a form would take for
    // a space; every value goes in already encoded.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

}  // namespace

QString lookupServerBase() {
    return QStringLiteral(PELLOMAR_LOOKUP_BASE_URL);
}

bool isAcceptedLookupBase(const QString& base) {
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QStringLiteral("https")) return true;
    const QString host = url.host();
    return url.scheme() == QStringLiteral("http") &&
           (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost") ||
            host == QStringLiteral("::1"));
}

std::optional<QString> buildLookupLink(const QString& base, const std::optional<QString>& code,
                                       bool publishing,
                                       const std::optional<ReceiptLinkPart>& receipt) {
    QString root = base.trimmed();
    const QString trimmedCode = code.value_or(QString()).trimmed();
    if (root.isEmpty() || trimmedCode.isEmpty() || !publishing) return std::nullopt;
    // A lone half of a two-unit character has no UTF-8 form: the link would name another code.
    if (!trimmedCode.isValidUtf16()) return std::nullopt;
    QUrlQuery query;
    addItem(query, QStringLiteral("c"), trimmedCode);
    if (receipt && receipt->amount > 0) {
        addItem(query, QStringLiteral("n"), QString::number(receipt->installmentNumber));
        addItem(query, QStringLiteral("a"), QString::number(receipt->amount));
        addItem(query, QStringLiteral("t"), QString::number(receipt->paidAt.toMSecsSinceEpoch()));
    }
    if (root.endsWith(u'/')) root.chop(1);
    return root + QStringLiteral("/v#") + query.toString(QUrl::FullyEncoded);
}

std::optional<QString> buildLookupLink(const std::optional<QString>& code, bool publishing,
                                       const std::optional<ReceiptLinkPart>& receipt) {
    return buildLookupLink(lookupServerBase(), code, publishing, receipt);
}
