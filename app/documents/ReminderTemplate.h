#pragma once

// The owner's own WhatsApp reminder: the placeholders offered on the template screen, what a
// saved template is stored as, where a placeholder goes in the editor's text, the preview's
// sample and the save of both reminder settings in one transaction.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <vector>

class AppDatabase;
class Db;

struct ReminderPlaceholder {
    QString text;     // as written in a template
    QString tooltip;  // what it stands for
};
// In the order of their chips.
const std::vector<ReminderPlaceholder>& reminderPlaceholders();

// What the whatsapp_reminder setting stores for the editor's text: "" when the trimmed text is
// the built-in template, else the trimmed text.
QString storedReminderTemplate(const QString& editorText);

// The editor's text with the characters from start to end replaced by the placeholder (a bare
// cursor inserts), and the cursor right after it. A start or end outside the text (no valid
// selection) stands for the text's end.
struct PlaceholderInsertion {
    QString text;
    int cursor = 0;
};
PlaceholderInsertion insertPlaceholder(const QString& text, int start, int end,
                                       const QString& placeholder);

// The preview's text: the template filled for a sample customer owing 780 ج on month 3, due
// three days (72 hours) after now.
QString reminderPreviewText(const QString& templateText, const QString& shopName,
                            const QDateTime& now);

// Writes whatsapp_reminder (storedReminderTemplate of the editor's text) and
// whatsapp_reminder_off ("true" / "false") in one transaction: both or neither.
void saveReminderSettings(Db& db, const QString& editorText, bool off);
QFuture<void> saveReminderSettings(AppDatabase& database, const QString& editorText, bool off);
