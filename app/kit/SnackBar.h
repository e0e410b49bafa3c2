#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>

#include "kit/Theme.h"

class QLabel;
class QProgressBar;
class QTimer;

// The fixed lengths and colours of the program's snack bars.
namespace SnackDuration {
inline constexpr std::chrono::milliseconds standard{4000};      // success, failure, neutral
inline constexpr std::chrono::milliseconds monthOutcome{5000};  // a missed or written-off month
inline constexpr std::chrono::milliseconds reportSaved{6000};   // a saved report
inline constexpr std::chrono::milliseconds imagesSaved{8000};   // pictures saved to send on
inline constexpr std::chrono::milliseconds copied{2000};        // a code or link copied
}  // namespace SnackDuration

// A floating toast at the bottom of the window, 16 from its edges, corner radius 14, white
// text 19 weight 500; above the bar of buttons at the window's foot when a page shows one
// (setFootBarLook) and above a floating button there (markFloatingButton). A new snack bar in the
// same window replaces the one shown.
class SnackBar : public QWidget {
    Q_OBJECT
  public:
    QString text() const;
    QColor background() const { return background_; }
    std::chrono::milliseconds duration() const { return duration_; }

    // Shows a snack bar in the window of context (nothing when context is null).
    static SnackBar* show(QWidget* context, const QString& text,
                          QColor background = QColor::fromRgb(AppColor::darkNavy),
                          std::chrono::milliseconds duration = SnackDuration::standard);
    // The snack bar now shown in the window of context, or null.
    static SnackBar* current(const QWidget* context);
    // A snack bar with a bar of progress under its text, shown until it is replaced or closed
    // (a long output while it is made); the bar runs without an end until setProgress gives one.
    static SnackBar* showProgress(QWidget* context, const QString& text);
    // The progress snack bar's text and its share done of total (no end while total is 0).
    void setProgress(const QString& text, std::int64_t done, std::int64_t total);
    // Whether it shows a bar of progress.
    bool showsProgress() const { return progress_ != nullptr; }
    // Takes it away now (deleted on a later turn); no longer the window's snack bar.
    void dismiss();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    SnackBar(QWidget* window, const QString& text, QColor background,
             std::chrono::milliseconds duration, bool withProgress = false);
    void place();
    QLabel* label_;
    QTimer* timer_;
    QProgressBar* progress_ = nullptr;
    QColor background_;
    std::chrono::milliseconds duration_;
};

// A bar of buttons at a page's foot (named: the look reaches it alone): white with an edge
// along its top. A snack bar shown while it stands at the foot of the window rises above it.
void setFootBarLook(QWidget* bar);
bool isFootBar(const QWidget* widget);

// A button that floats over a page at the window's foot (a form's save, a list's add): a snack
// bar shown while it stands there rises above it, as above a bar of buttons, and never covers it.
void markFloatingButton(QWidget* button);
bool isFloatingButton(const QWidget* widget);

SnackBar* showSuccessSnack(QWidget* context, const QString& text);  // green, 4 s
SnackBar* showErrorSnack(QWidget* context, const QString& text);    // red, 4 s
SnackBar* showInfoSnack(QWidget* context, const QString& text);     // navy, 4 s
