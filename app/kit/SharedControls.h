#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/Enums.h"
#include "kit/Icons.h"
#include "kit/SharedViews.h"

class QAbstractScrollArea;
class QApplication;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Fills the widget's rectangle with the colour, corners rounded by the radius.
void paintRoundedFill(QWidget& widget, const QColor& color, qreal radius = 14);

// A box with rounded corners filled by a diagonal gradient from its top right (from) to its
// bottom left (to); the dark and glowing cards lay their contents on it.
QWidget* diagonalGradientBox(const QColor& from, const QColor& to, qreal radius,
                             QWidget* parent = nullptr);

// A scrolling page column: a frameless scroll area holding a page body at most maxWidth wide,
// whose column has 16 around it and the given spacing between its items.
struct ScrollingColumn {
    QScrollArea* scroll;
    QVBoxLayout* column;
};
ScrollingColumn buildScrollingColumn(int spacing, int maxWidth = Size::columnMaxWidth,
                                     QWidget* parent = nullptr);
// For a page with a button floating at the window's foot: the scrolling area ends the given
// room above the foot, so nothing the page shows ever stands under the button, at first view
// or scrolled to its end.
void keepRoomUnderFloatingButton(const ScrollingColumn& list, int room);
// For a column filled over a few turns (kit/BatchedBuild.h): its page body and column repaint
// only the room they gain when they grow, not all they show. Without it, each card put in
// under the screen repaints every card on screen, and each card's shadow with it.
void paintOnlyWhatGrows(const ScrollingColumn& list);

// A glyph centred on a rounded fill of side × side (a circle when the radius is half the side):
// the avatars and icon boxes of cards and tiles.
QLabel* glyphBadge(const IconGlyph& icon, int side, int glyphSize, const QColor& glyphColor,
                   const QColor& fill, int radius, QWidget* parent = nullptr);
QLabel* glyphBadge(char16_t glyph, int side, int glyphSize, const QColor& glyphColor,
                   const QColor& fill, int radius, QWidget* parent = nullptr);

// A flat push button: its text in the colour, without fill or border; bold when asked.
QPushButton* flatTextButton(const QString& text, const QColor& color, bool bold,
                            QWidget* parent = nullptr);

// Lets the mouse wheel scroll a strip that only scrolls sideways (a row of chips wider than the
// window): a turn of the wheel moves it along, toward the reading end when turned down.
void scrollSidewaysWithWheel(QAbstractScrollArea* strip);

// Installs, once, the application's rule for the mouse wheel over a control that holds a value
// (a drop-down, a spin box, a slider, a tab bar), wherever it was made: the wheel changes the
// value only while the control has the focus the user gave it (a click on it, Tab, a
// shortcut), and a control never takes the focus from the wheel. Over any other (one the
// program put the focus on, as a rebuilt view does, included) the wheel scrolls the page the
// control stands in, as it would beside the control.
void wheelChangesOnlyFocusedValues(QApplication& application);

// A surface that calls its action on a completed left click (or Enter / Space while focused)
// and shows a light press tint; the base of the program's small buttons.
class TapSurface : public QWidget {
  public:
    explicit TapSurface(std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();
    bool isTappable() const { return static_cast<bool>(onTap_) && isEnabled(); }
    void setOnTap(std::function<void()> onTap);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool pressed_ = false;
    std::function<void()> onTap_;
};

// A label that shrinks its font as a whole to fit its width: never wrapped, never cut.
class FittedLabel : public QLabel {
  public:
    explicit FittedLabel(const QString& text, QWidget* parent = nullptr);
    double fittedScale() const;  // 1 when the text fits
    QSize minimumSizeHint() const override { return QSize(8, QLabel::minimumSizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line of text cut with an ellipsis at the end when it does not fit.
class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return QLabel::text(); }
    QString shownText() const;  // the text as drawn
    QSize minimumSizeHint() const override { return QSize(8, QLabel::minimumSizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class ChoiceTile : public PressCard {
  public:
    ChoiceTile(const QString& label, bool selected, std::function<void()> onTap, int minWidth = 68,
               std::optional<char16_t> icon = std::nullopt, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QString label() const { return label_; }

  private:
    bool selected_;
    QString label_;
};

// A title and a wrapping row of choice tiles; the owner rebuilds it with the new value.
class SegmentedChoice : public QWidget {
  public:
    using Option = QPair<QString, QVariant>;
    SegmentedChoice(const QString& title, const QList<Option>& options, const QVariant& current,
                    std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);
    QList<ChoiceTile*> tiles() const { return tiles_; }

  private:
    QList<ChoiceTile*> tiles_;
};

class ActionTile : public PressCard {
  public:
    ActionTile(const IconGlyph& icon, const QString& title, const QString& subtitle, QColor color,
               std::function<void()> onTap = {}, QWidget* parent = nullptr);
    // The colour drawn: the given one, or 62 % toward the border colour without an action.
    QColor shownColor() const { return shown_; }

  private:
    QColor shown_;
};

class TintedActionButton : public TapSurface {
  public:
    TintedActionButton(QWidget* icon, const QString& label, QColor color,
                       std::function<void()> onTap, QWidget* parent = nullptr);
    FittedLabel* labelView() const { return label_; }
    // Small hints: the button takes the width it is given and the label shrinks to it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    FittedLabel* label_;
};

class IconCaptionButton : public TapSurface {
  public:
    IconCaptionButton(char16_t icon, const QString& caption, std::function<void()> onTap,
                      QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class CardMenuAction : public TapSurface {
  public:
    CardMenuAction(const IconGlyph& icon, const QString& label, std::function<void()> onTap,
                   QColor color = QColor::fromRgb(AppColor::darkNavy), QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class PhotoCornerButton : public TapSurface {
  public:
    explicit PhotoCornerButton(std::function<void()> onTap, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class PhotoSlotPlaceholder : public QWidget {
  public:
    explicit PhotoSlotPlaceholder(const QString& caption, QWidget* parent = nullptr);
};

// The chip that copies a contract's lookup code (written left to right) or its link.
class LookupCodeLine : public TapSurface {
  public:
    explicit LookupCodeLine(const QString& code, QWidget* parent = nullptr);
    QString copiedText() const { return copied_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    LookupCodeLine(char16_t glyph, const QString& shown, const QString& copied,
                   const QString& doneMessage, bool leftToRight, QWidget* parent);

  private:
    QString copied_;
};

class LookupLinkLine : public LookupCodeLine {
  public:
    explicit LookupLinkLine(const QString& link, QWidget* parent = nullptr);
};

// A full dark page with the error box centred; with onRetry, a "جرّب تاني" button under it
// (object name "startupRetryButton") that calls it; with a way on, its button instead.
class StartupErrorPage : public QWidget {
  public:
    // The button under the text: its words, its object name and what it does.
    struct WayOn {
        QString text;
        QString objectName;
        std::function<void()> press;
    };

    explicit StartupErrorPage(const QString& message, QWidget* parent = nullptr);
    StartupErrorPage(const QString& message, std::function<void()> onRetry,
                     QWidget* parent = nullptr);
    StartupErrorPage(const QString& message, WayOn wayOn, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class UserPickTile : public PressCard {
  public:
    UserPickTile(const QString& name, UserRole role, std::function<void()> onTap,
                 QWidget* parent = nullptr);
};

class DarkOptionCard : public TapSurface {
  public:
    enum class Variant { restoreSource, welcomeChoice };
    DarkOptionCard(char16_t icon, const QString& title, const QString& text,
                   std::function<void()> onTap, Variant variant, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
