#pragma once

#include <QUrl>

// Hands a link (a web address, "tel:", a chat link) to the system's application for it.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // False when nothing could take the link.
    virtual bool open(const QUrl& link) = 0;
};

// QDesktopServices.
class SystemUrlOpener final : public UrlOpener {
  public:
    bool open(const QUrl& link) override;
};
