#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "data/Rows.h"

// Reaching a customer by phone: which of the two numbers to use, the number as a chat link
// wants it, and the call and the chat opened through the platform's URL opener.

// Every character but 0-9 and "+" removed.
QString stripPhoneNumber(const QString& phone);
// At least 7 digits once everything but digits is dropped.
bool hasDialableNumber(const std::optional<QString>& phone);
// The number in international form for a chat link (Egypt's 20 added when missing), or none.
std::optional<QString> whatsAppNumber(const std::optional<QString>& phone);
// phone1 when dialable, otherwise phone2 whatever it holds.
std::optional<QString> contactPhoneOf(const Customer& customer);
// The click-to-chat link of the number, with the message percent-encoded after "?text=" when
// the message is not empty. Without a number the user picks the chat in WhatsApp.
QUrl whatsAppChatLink(const QString& number, const QString& message);
// None on success, else the failure text. Both go through the platform's URL opener.
std::optional<QString> openWhatsAppReminder(const QString& message,
                                            const std::optional<QString>& phone);
std::optional<QString> dialPhone(const std::optional<QString>& phone);
