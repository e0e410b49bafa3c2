/*
 * Supports editing the WhatsApp reminder template: it lists the placeholders, edits and previews
 * the text, and saves it with the off switch. The save goes through storedReminderTemplate, and
 * the preview uses the same fillReminderTemplate as a filled reminder.
 */
#include "documents/ReminderTemplate.h"

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "documents/ReminderText.h"
#include "security/AppSettings.h"
#include "security/SettingsStore.h"

// Each text must match, character for character, a placeholder replaced in fillReminderTemplate,
// or it would stay unfilled in the message.
const std::vector<ReminderPlaceholder>& reminderPlaceholders() {
    static const std::vector<ReminderPlaceholder> all = {
        {QStringLiteral("{الاسم}"), QStringLiteral("اسم العميل")},
        {QStringLiteral("{رقم القسط}"), QStringLiteral("رقم القسط المستحق")},
        {QStringLiteral("{المبلغ}"), QStringLiteral("المبلغ المطلوب")},
        {QStringLiteral("{الميعاد}"), QStringLiteral("تاريخ الاستحقاق")},
        {QStringLiteral("{المحل}"), QStringLiteral("اسم محلك")},
    };
    return all;
}

// An empty result makes fillReminderTemplate fall back to the built-in text, so a shop that kept
// the default follows later changes to it. Both sides are trimmed, so stray blank lines at the
// ends do not count as an edit.
QString storedReminderTemplate(const QString& editorText) {
    const QString text = editorText.trimmed();
    return text == defaultReminderTemplate().trimmed() ? QString() : text;
}

// In a text of 10 characters, a start and end of -1 both become 10 and the placeholder is
// appended. A backwards selection from 7 to 3 is swapped and replaces characters 3 to 6.
PlaceholderInsertion insertPlaceholder(const QString& text, int start, int end,
                                       const QString& placeholder) {
    const int length = static_cast<int>(text.size());
    const auto valid = [length](int at) { return at >= 0 && at <= length; };
    int from = valid(start) ? start : length;
    int to = valid(end) ? end : length;
    if (to < from) std::swap(from, to);
    QString out = text;
    out.replace(from, to - from, placeholder);
    return {out, from + static_cast<int>(placeholder.size())};
}

QString reminderPreviewText(const QString& templateText, const QString& shopName,
                            const QDateTime& now) {
    return fillReminderTemplate(78000, shopName, QStringLiteral("محمد علي"), now.addSecs(72 * 3600),
                                3, templateText);
}

void saveReminderSettings(Db& db, const QString& editorText, bool off) {
    const QString stored = storedReminderTemplate(editorText);
    db.transaction([&] {
        writeSetting(db, QString::fromLatin1(SettingKey::whatsappReminder), stored);
        writeSetting(db, QString::fromLatin1(SettingKey::whatsappReminderOff),
                     off ? QStringLiteral("true") : QStringLiteral("false"));
    });
}

// The lambda holds its own copies of the text and the flag, because it may run after the caller
// has returned.
QFuture<void> saveReminderSettings(AppDatabase& database, const QString& editorText, bool off) {
    return database.run([editorText, off](Db& db) { saveReminderSettings(db, editorText, off); });
}
