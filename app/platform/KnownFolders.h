#pragma once

#include <QString>
#include <optional>

// The user's well-known folders. A lookup yields none when the system has no such folder;
// it throws when asking the system itself fails.
class KnownFolders {
  public:
    virtual ~KnownFolders() = default;
    virtual std::optional<QString> documents() const = 0;
    // The user's pictures folder, when there is one.
    virtual std::optional<QString> pictures() const = 0;
    // The user's downloads folder, when there is one (none where a fake knows no such folder).
    virtual std::optional<QString> downloads() const { return std::nullopt; }
    // The user's roaming application data joined with "com.morvek" and "Pellomar".
    virtual std::optional<QString> applicationSupport() const = 0;
    virtual std::optional<QString> temporary() const = 0;
};

// The folders as Qt reports them for this user and system.
class SystemKnownFolders final : public KnownFolders {
  public:
    std::optional<QString> documents() const override;
    std::optional<QString> pictures() const override;
    std::optional<QString> downloads() const override;
    std::optional<QString> applicationSupport() const override;
    std::optional<QString> temporary() const override;
};

// Every folder under one root ("<root>/Documents", ...); used by tests and by runs that must
// not touch the user's real folders.
class RootedKnownFolders final : public KnownFolders {
  public:
    explicit RootedKnownFolders(QString root);
    std::optional<QString> documents() const override;
    std::optional<QString> pictures() const override;
    std::optional<QString> downloads() const override;
    std::optional<QString> applicationSupport() const override;
    std::optional<QString> temporary() const override;
    const QString& root() const { return root_; }

  private:
    QString root_;
};
