#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// The customer's web-view link of a contract, printed as a QR code on receipts and statements
// and copied from the contract card: the lookup server's base address, "/v#" and a query of
// "c" (the lookup code) and, for a payment receipt, "n" (installment number), "a" (amount in
// piasters) and "t" (payment time in milliseconds since the Unix epoch).

// The lookup server's base address, a value of the build (PELLOMAR_LOOKUP_BASE_URL).
QString lookupServerBase();

// True for an https address, or an http address of the loopback host (tests and trial runs):
// the only addresses publishing and lookups ever send to.
bool isAcceptedLookupBase(const QString& base);

// What a payment receipt adds to the link.
struct ReceiptLinkPart {
    std::int64_t installmentNumber = 0;
    std::int64_t amount = 0;  // piasters; a link of no amount carries no receipt part
    QDateTime paidAt;
};

// The link, or none when the base or the trimmed code is empty, the code holds a lone half of a
// two-unit character (it could not be carried as it is) or publishing is off. Each value
// is percent-encoded (every character but letters, digits and "-._~"), so that no code can add
// or change a part of the query. One trailing "/" of the base is dropped.
std::optional<QString> buildLookupLink(
    const QString& base, const std::optional<QString>& code, bool publishing,
    const std::optional<ReceiptLinkPart>& receipt = std::nullopt);

// The same with the build's base address.
std::optional<QString> buildLookupLink(
    const std::optional<QString>& code, bool publishing,
    const std::optional<ReceiptLinkPart>& receipt = std::nullopt);
