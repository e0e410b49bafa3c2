#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/InstallmentStatus.h"
#include "kit/Theme.h"

class IconLabel;
class QVariantAnimation;
class QTimer;

// One box shadow: colour, offset and blur radius.
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
};
// The colour at 30 % (offset (0, 8), blur 20) and at 14 % (offset (0, 2), blur 4).
std::array<BoxShadow, 2> shadowFor(const QColor& color);
// The two shadows of a card: #0F1F2B at alpha 10 and at alpha 15.
std::array<BoxShadow, 2> cardShadows();
// Qt widgets carry one drop shadow: the larger of the two is drawn, under the widget taken as a
// rounded rectangle of the given corner radius.
void applyShadows(QWidget* widget, const std::array<BoxShadow, 2>& shadows, double radius);

// True while an on-screen keyboard takes space at the bottom of the window (the window's
// "keyboardInset" property above 0). A desktop without one never shows it.
bool isKeyboardVisible(const QWidget* context);

// The child aligned to the top centre, at most maxWidth wide.
class PageBody : public QWidget {
  public:
    explicit PageBody(QWidget* child, int maxWidth = Size::columnMaxWidth,
                      QWidget* parent = nullptr);
};

// A white surface with rounded corners and the card shadows.
class CardSurface : public QFrame {
  public:
    explicit CardSurface(QColor fill = Qt::white, double radius = 18, QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    QColor fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    double radius_;
};

// A white card whose child lays out its own edges (rows and dividers that reach the card's
// sides, a list with its own margins). Text goes in a SectionCard, which pads it (without a
// title it is a plain padded card).
class AppCard : public CardSurface {
  public:
    explicit AppCard(QWidget* child, QWidget* parent = nullptr);
};

// A card with an optional header (icon, title, trailing view, chevron when collapsible).
class SectionCard : public CardSurface {
  public:
    struct Options {
        QString title{};  // empty: no header
        std::optional<char16_t> icon{};
        QMargins padding{18, 18, 18, 18};
        QColor fill = Qt::white;
        QWidget* trailing = nullptr;
        std::optional<bool> initiallyExpanded{};  // none: the card cannot collapse
    };
    SectionCard(const Options& options, QWidget* child, QWidget* parent = nullptr);

    bool isCollapsible() const { return collapsible_; }
    bool isExpanded() const { return expanded_; }
    void toggle();
    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    bool collapsible_ = false;
    bool expanded_ = true;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* gap_ = nullptr;
    IconLabel* chevron_ = nullptr;
};

// Shows its child shrunk to 0.975 about the centre while pressed (110 ms, ease-out); a completed
// tap calls the action. Without an action it never shrinks and ignores the pointer.
class PressCard : public QWidget {
  public:
    PressCard(QWidget* child, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    bool isPressed() const { return pressed_; }
    double scale() const { return scale_; }
    bool hasAction() const { return static_cast<bool>(onTap_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void setPressed(bool pressed);
    void placeChild();
    QWidget* child_;
    std::function<void()> onTap_;
    bool pressed_ = false;
    double scale_ = 1.0;
    QVariantAnimation* animation_;
};

// Fades its child in from transparent while it rises from 14 units below, once.
class FadeInItem : public QWidget {
  public:
    FadeInItem(int index, QWidget* child, QWidget* parent = nullptr);
    // 260 ms + 45 ms × min(index, 8).
    static int durationFor(int index);
    int duration() const { return duration_; }
    // Shows without the fade (an item taken into a list already on screen), when called before
    // it first shows.
    void standAtOnce() { started_ = true; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* child_;
    int duration_;
    bool started_ = false;
};

// When focus enters the child, waits 300 ms and, unless the wrapper is already wholly in view,
// scrolls the nearest scroll area so that it stands in the middle (250 ms, ease-out).
class ScrollIntoViewOnFocus : public QWidget {
  public:
    explicit ScrollIntoViewOnFocus(QWidget* child, QWidget* parent = nullptr);
    static constexpr int focusDelayMs = 300;
    static constexpr int scrollMs = 250;

  private:
    void scrollNow();
    QTimer* timer_;
};

// Label at the start, value at the end.
// A label that remembers the heights it worked out for the last few widths. Layouts ask a
// wrapping label's height for the same width many times while a page is laid out, and each
// answer lays the text out again; the remembered answers hold until the text, the wrapping, the
// font, the margins or the style change.
class WrapLabel : public QLabel {
  public:
    explicit WrapLabel(const QString& text = QString(), QWidget* parent = nullptr)
        : QLabel(text, parent) {}
    int heightForWidth(int width) const override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    struct Known {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Known, 4> known_{};
    mutable int next_ = 0;
    mutable QString knownText_;
    mutable bool knownWrap_ = false;
};

class LabelValueRow : public QWidget {
  public:
    LabelValueRow(const QString& label, const QString& value,
                  QColor valueColor = QColor::fromRgb(AppColor::darkNavy), bool emphasised = false,
                  std::optional<char16_t> icon = std::nullopt, QWidget* parent = nullptr);
    QLabel* labelView() const { return label_; }
    QLabel* valueView() const { return value_; }

  private:
    QLabel* label_;
    QLabel* value_;
};

// The icon of each status; paid shares its icon with the selected-choice mark.
char16_t installmentStatusGlyph(InstallmentStatus status);

class InstallmentStatusChip : public QWidget {
  public:
    explicit InstallmentStatusChip(InstallmentStatus status, const QString& label = QString(),
                                   QWidget* parent = nullptr);
    QString text() const { return text_; }
    InstallmentStatus status() const { return status_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    InstallmentStatus status_;
    QString text_;
};

class InfoBox : public QFrame {
  public:
    InfoBox(const QString& text, char16_t icon, QColor foreground, QColor background,
            QWidget* parent = nullptr);
    QString text() const;
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_;
    QColor foreground_;
    QColor background_;
};

InfoBox* errorInfoBox(const QString& text, QWidget* parent = nullptr);
// A coloured notice: red for errors, amber for warnings and consequences, green for a done
// thing, navy on blue-grey for information. Every screen's notice box comes from here; a box
// that shows another icon in the same colours (a lock on a warning, say) names it as `glyph`.
enum class NoticeKind { error, warning, info, success };
InfoBox* notice(const QString& text, NoticeKind kind, QWidget* parent = nullptr,
                char16_t glyph = 0);

class EmptyState : public QWidget {
  public:
    EmptyState(char16_t icon, const QString& title, const QString& message = QString(),
               QWidget* action = nullptr, QWidget* parent = nullptr);
};

// formatMoney of a number that moves to each new value over the duration (ease-out-cubic).
class AnimatedNumberText : public QLabel {
  public:
    AnimatedNumberText(std::int64_t piasters, double pixelSize, int weight, QColor color,
                       int durationMs, QWidget* parent = nullptr);
    void setValue(std::int64_t piasters);
    std::int64_t value() const { return target_; }
    double shownNumber() const { return shown_; }
    bool isAnimating() const;

  private:
    void showNumber(double piasters);
    std::int64_t target_;
    double shown_;
    QVariantAnimation* animation_;
};

// Draws the WhatsApp mark as one filled path in a colour, designed on a 24-unit grid.
struct BrandLogoPainter {
    QColor color;
    void paint(QPainter& painter, const QRectF& square) const;
    static QPainterPath markPath();  // on the 24 × 24 grid

  private:
    static QPainterPath makeMarkPath();
};

// The colour when given; else the "iconColor" property of the nearest ancestor; else #25D366.
class WhatsAppLogo : public QWidget {
  public:
    explicit WhatsAppLogo(int size, std::optional<QColor> color = std::nullopt,
                          QWidget* parent = nullptr);
    QColor effectiveColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> color_;
};

// The program's logo picture in a rounded square (radius 0.28 × side, 1-unit white border at
// 16 %, black shadow at 35 % offset 3 blur 10).
class AppLogo : public QWidget {
  public:
    explicit AppLogo(int side, QWidget* parent = nullptr);
    double cornerRadius() const { return 0.28 * width(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The logo picture among the program's images.
QPixmap logoPicture();
