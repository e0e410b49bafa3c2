#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QString>
#include <cstdint>
#include <optional>

class AppScope;

// The customer's way to his own account, shown in the send offer after a sale: the lookup code
// and, when publishing is on, the link with its copy button (a green box); without a link, how
// the customer finds his contract by the code (a grey box).
class SendOfferCodeBox : public QFrame {
  public:
    SendOfferCodeBox(const QString& code, const std::optional<QString>& link,
                     QWidget* parent = nullptr);
};

// After a sale: asks "تبعت للعميل؟" and, on yes, saves the new contract's sheet as pictures with
// the welcome text on the clipboard. Reads the settings and the contract afresh, so that the new
// lookup code is there. Nothing happens once context is gone.
QCoro::Task<> offerSendToCustomer(AppScope& scope, QWidget* context, std::int64_t contractId);
