/*
 * Turns a stored phone text into a WhatsApp or "tel:" link and opens it through the platform. The
 * text is stripped and its digits counted before a link is built; the chat path then brings the
 * number into international form. Both opening functions answer nullopt on success and a text to
 * show otherwise.
 */
#include "customers/PhoneContact.h"

#include <QRegularExpression>

#include "platform/Platform.h"

QString stripPhoneNumber(const QString& phone) {
    // Only ASCII digits stay, so Arabic-Indic digits are removed like spaces and dashes.
    static const QRegularExpression notDialChar(QStringLiteral("[^0-9+]"));
    QString out = phone;
    return out.remove(notDialChar);
}

bool hasDialableNumber(const std::optional<QString>& phone) {
    if (!phone) return false;
    QString digits = stripPhoneNumber(*phone);
    // The plus does not count as a digit: "+123456" has 6 and is refused.
    digits.remove(QLatin1Char('+'));
    return digits.size() >= 7;
}

std::optional<QString> whatsAppNumber(const std::optional<QString>& phone) {
    if (!hasDialableNumber(phone)) return std::nullopt;
    QString s = stripPhoneNumber(*phone);
    if (s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    // "00" is tested before the single "0": "00201001234567" becomes "201001234567", while the
    // other order would give "200201001234567". A local "01001234567" reaches the next line and
    // also becomes "201001234567".
    if (s.startsWith(QLatin1String("00"))) s.remove(0, 2);
    if (s.startsWith(QLatin1Char('0'))) return QStringLiteral("20") + s.mid(1);
    if (s.startsWith(QLatin1String("20"))) return s;
    return QStringLiteral("20") + s;
}

std::optional<QString> contactPhoneOf(const Customer& customer) {
    if (hasDialableNumber(customer.phone1)) return customer.phone1;
    return customer.phone2;
}

QUrl whatsAppChatLink(const QString& number, const QString& message) {
    QByteArray link = QByteArrayLiteral("https://wa.me/") + QUrl::toPercentEncoding(number);
    // Encoding keeps a "&" or "#" in the message from ending the text parameter early.
    if (!message.isEmpty()) link += QByteArrayLiteral("?text=") + QUrl::toPercentEncoding(message);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

namespace {

// An exception from the opener counts as a failed opening, so the callers have one failure path.
bool openThroughPlatform(const QUrl& link) {
    try {
        return Platform::urlOpener().open(link);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::optional<QString> openWhatsAppReminder(const QString& message,
                                            const std::optional<QString>& phone) {
    const std::optional<QString> number = whatsAppNumber(phone);
    if (!number) return QStringLiteral("رقم التليفون غير موجود");
    if (!openThroughPlatform(whatsAppChatLink(*number, message)))
        return QStringLiteral("مقدرناش نفتح واتساب");
    return std::nullopt;
}

std::optional<QString> dialPhone(const std::optional<QString>& phone) {
    if (!hasDialableNumber(phone)) return QStringLiteral("رقم التليفون غير موجود");
    const QUrl link(QStringLiteral("tel:") + stripPhoneNumber(*phone));
    if (!openThroughPlatform(link)) return QStringLiteral("مقدرناش نفتح لوحة الاتصال");
    return std::nullopt;
}
