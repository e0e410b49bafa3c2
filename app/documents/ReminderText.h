#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// The WhatsApp reminder of a due month: the shop's saved template (or the default one) with its
// placeholders filled, tidied so that an empty placeholder leaves no stray space or comma.

QString defaultReminderTemplate();
// Runs of spaces made one, no space before a comma or full stop, no comma opening a line, at
// most one empty line in a row, every line trimmed.
QString tidyReminderText(const QString& text);
// The template (the default one when the saved one is blank) with {الاسم}, {رقم القسط},
// {المبلغ}, {الميعاد} and {المحل} filled in, then tidied.
QString fillReminderTemplate(std::int64_t amount, const QString& businessName,
                             const QString& customerName, const QDateTime& dueDate,
                             std::int64_t installmentNumber, const QString& savedTemplate);
