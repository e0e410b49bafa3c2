#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "kit/Theme.h"

class QLabel;
class QToolButton;

// The logo image of the program in a square of the given side.
class LogoMark : public QWidget {
  public:
    explicit LogoMark(int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The app bar of every full screen: a navy gradient from the right edge to the left with a
// 3-unit green strip under it, the title (one line, cut with an ellipsis) and the actions at
// the end. Without the logo it shows a back button when the navigator can go back.
class GradientAppBar : public QWidget {
  public:
    static constexpr int toolbarHeight = 70;
    static constexpr int stripHeight = 3;

    GradientAppBar(const QString& title, QList<QWidget*> actions, bool withLogo, QWidget* parent);
    QString title() const { return title_; }
    QString shownTitle() const;  // the title as drawn, elided to the space
    QToolButton* backButton() const { return back_; }
    // What the back button does instead of closing the page (a screen that asks first before
    // what the user typed is thrown away); an empty action closes the page again.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    bool hasLogo() const { return logo_ != nullptr; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void refreshTitle();
    void refreshBack();
    QString title_;
    QLabel* titleLabel_;
    QToolButton* back_ = nullptr;
    QWidget* logo_ = nullptr;
    std::function<void()> backAction_;
};

// An icon action for an app bar: the glyph in white at the size given, with its object name and
// tool tip. The bar gives it, as every tool button among its actions, the one look of icon
// buttons on a coloured bar (`setIconButtonLook`).
QToolButton* appBarIconButton(char16_t glyph, const QString& objectName, const QString& toolTip,
                              int iconSize = IconSize::xxl);

GradientAppBar* buildGradientAppBar(const QString& title, QList<QWidget*> actions = {},
                                    bool withLogo = false, QWidget* parent = nullptr);

// A page with the app bar "استلام قسط" and a centred empty state in a page body.
class CollectBlockedPage : public QWidget {
  public:
    CollectBlockedPage(char16_t icon, const QString& title, const QString& message,
                       QWidget* parent = nullptr);
};
