#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <optional>

// Keeps a secret (the Drive sign-in's long-lived token, the shop's lookup upload key) under the
// operating system's protection for the signed-in user. Each secret has an entry name of its own
// (a fixed Latin word of the caller's), so one never overwrites another. The stored form it
// gives is what the caller writes to its file; every form begins with a five-byte mark of its
// own.
class TokenProtection {
  public:
    virtual ~TokenProtection() = default;
    // The stored form of the plain bytes, or none when no protection of the system answers.
    virtual QCoro::Task<std::optional<QByteArray>> protect(QString entry, QByteArray plain) = 0;
    // The plain bytes of a stored form that protect gave, or none when the bytes are not in its
    // form or cannot be opened here (another user, another computer, the keyring's entry gone).
    virtual QCoro::Task<std::optional<QByteArray>> unprotect(QString entry, QByteArray stored) = 0;
    // Lets go of what protect kept outside the stored form (the keyring's entry); never fails.
    virtual QCoro::Task<void> forget(QString entry) = 0;
    // Whether the bytes are in the form protect gives (by their mark alone).
    virtual bool isItsForm(const QByteArray& stored) const = 0;
};

// On Windows the data protection of the user's account ("ZRDP2" and its output); elsewhere the
// Secret Service of the desktop through QtKeychain (the secret in the keyring under its entry
// name, "ZRSS1" in the stored form). A keyring that does not answer within ten seconds counts as
// none.
class SystemTokenProtection final : public TokenProtection {
  public:
    QCoro::Task<std::optional<QByteArray>> protect(QString entry, QByteArray plain) override;
    QCoro::Task<std::optional<QByteArray>> unprotect(QString entry, QByteArray stored) override;
    QCoro::Task<void> forget(QString entry) override;
    bool isItsForm(const QByteArray& stored) const override;
};
