/*
 * Produces the reminder message: fillReminderTemplate picks the saved or built-in template,
 * replaces the placeholders, then passes the result through tidyReminderText. The tidying comes
 * last because an empty name or shop leaves its surrounding spaces and commas behind.
 */
#include "documents/ReminderText.h"

#include <QRegularExpression>
#include <QStringList>

#include "shell/DateText.h"
#include "shell/MoneyText.h"

QString defaultReminderTemplate() {
    return QStringLiteral(
        "السلام عليكم {الاسم}،\n"
        "حان موعد سداد القسط رقم {رقم القسط} بقيمة {المبلغ}.\n"
        "برجاء التواصل معنا للسداد. شكرًا لتعاملك معنا.");
}

// The order matters. Blanks become single spaces first, then the space before a mark goes, so that
// a line starting with a space and a comma starts with the comma by the time leadingComma looks
// for it. With an empty name, "{الاسم}، أهلا" becomes "، أهلا" and then "أهلا".
QString tidyReminderText(const QString& text) {
    // Compiled once: the home's due card tidies one text per row it shows.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blanksBeforeMark(QStringLiteral(" +([،,.])"));
    // The first group keeps the line break in front of the comma, and the replacement puts it
    // back, so lines are not joined.
    static const QRegularExpression leadingComma(QStringLiteral("(^|\\n)[،,]\\s*"));
    static const QRegularExpression emptyLines(QStringLiteral("\\n{3,}"));
    QString s = text;
    s.replace(blanks, QStringLiteral(" "));
    s.replace(blanksBeforeMark, QStringLiteral("\\1"));
    s.replace(leadingComma, QStringLiteral("\\1"));
    s.replace(emptyLines, QStringLiteral("\n\n"));
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString& line : lines) line = line.trimmed();
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString fillReminderTemplate(std::int64_t amount, const QString& businessName,
                             const QString& customerName, const QDateTime& dueDate,
                             std::int64_t installmentNumber, const QString& savedTemplate) {
    const QString name = customerName.trimmed();
    // The courtesy title is added together with the name, so a blank name does not leave the title
    // standing alone.
    const QString nameText = name.isEmpty() ? QString() : QStringLiteral("أ/ ") + name;
    QString text = savedTemplate.trimmed().isEmpty() ? defaultReminderTemplate() : savedTemplate;
    text.replace(QStringLiteral("{الاسم}"), nameText);
    text.replace(QStringLiteral("{رقم القسط}"), QString::number(installmentNumber));
    text.replace(QStringLiteral("{المبلغ}"), formatMoney(amount));
    text.replace(QStringLiteral("{الميعاد}"), formatDateArabic(dueDate));
    text.replace(QStringLiteral("{المحل}"), businessName.trimmed());
    return tidyReminderText(text);
}
