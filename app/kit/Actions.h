#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QToolButton;
class InfoBox;

// The busy mark of a view with several long actions: the number of the running one, or none.
// The view owns it and redraws on changed.
struct BusyMark {
    std::optional<int> running;
    std::function<void()> changed;
};

// Runs action number n unless another one runs: marks the view busy, awaits the action,
// clears the mark (when the view still exists) and passes a failure on. owner is the view
// that holds the mark; a view that is gone is left alone.
QCoro::Task<> runBusy(QPointer<QObject> owner, BusyMark* mark, int n,
                      std::function<QCoro::Task<>()> action);

// Hands the link to the system's browser or the application of its scheme.
bool openExternalUrl(const QUrl& link);

// Pushes page on the navigator of context, or puts it in place of the current page.
void openPage(QWidget* context, QWidget* page, bool replace = false);

// The copy-link button: the copy glyph in the muted colour, or for 2 seconds after a copy the
// tick in the success colour; tooltip "انسخ اللينك".
class CopyLinkButton : public QWidget {
  public:
    explicit CopyLinkButton(const QString& link, QWidget* parent = nullptr);
    bool isCopied() const { return copied_; }
    QString link() const { return link_; }
    static inline int copiedMs = 2000;  // tests shorten it

    QToolButton* button() const { return button_; }
    void setCopied(bool copied);

  private:
    QString link_;
    bool copied_ = false;
    QToolButton* button_;
};

// Copies the button's text; shows the tick for copiedMs while the button is on screen.
QCoro::Task<> copyLinkTap(QPointer<CopyLinkButton> button);

// The red box shown where a load failed: friendlyError of the error, 16 units around it.
QWidget* buildFriendlyErrorBox(const std::exception_ptr& error, QWidget* parent = nullptr);

// Waits the given milliseconds on the event loop.
QCoro::Task<> waitMs(int ms);
