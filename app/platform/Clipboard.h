#pragma once

#include <QString>

// The system clipboard, for text.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    // The clipboard's plain text; the empty text when it holds none.
    virtual QString text() const = 0;
};

// QGuiApplication's clipboard.
class SystemClipboard final : public Clipboard {
  public:
    void setText(const QString& text) override;
    QString text() const override;
};
