#include "kit/ExportMenu.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

namespace {

// Keeps a report menu inside the program's window, laid out as the window reads. Qt opens a
// button's menu under it from the button's reading-start edge and keeps it on the screen only, so
// the menu of a button at the window's left end in right to left stood half outside the window.
// A menu is a window of its own: it reads in its button's direction, whatever the application's.
class MenuInsideWindow : public QObject {
  public:
    explicit MenuInsideWindow(QMenu* menu) : QObject(menu), menu_(menu) {
        menu->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == menu_ && event->type() == QEvent::Show) place();
        return false;
    }

  private:
    void place() {
        QWidget* anchor = menu_->parentWidget();
        if (!anchor) return;
        menu_->setLayoutDirection(anchor->layoutDirection());
        const QWidget* window = anchor->window();
        const QRect inside(window->mapToGlobal(QPoint()), window->size());
        const QRect button(anchor->mapToGlobal(QPoint()), anchor->size());
        QRect menu(menu_->pos(), menu_->size().expandedTo(menu_->sizeHint()));
        // Under the button, from its reading-start edge: its right edge in right to left.
        if (anchor->layoutDirection() == Qt::RightToLeft)
            menu.moveRight(button.right());
        else
            menu.moveLeft(button.left());
        if (menu.right() > inside.right()) menu.moveRight(inside.right());
        if (menu.left() < inside.left()) menu.moveLeft(inside.left());
        // Above the button when the window has no room for it below.
        if (menu.bottom() > inside.bottom() && button.top() - menu.height() >= inside.top())
            menu.moveBottom(button.top() - 1);
        menu_->move(menu.topLeft());
    }
    QMenu* menu_;
};

}  // namespace

QToolButton* reportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              const QList<ReportMenuItem>& items,
                              std::function<void(Output)> onChoice, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(IconSize::xl, IconSize::xl));
    button->setIcon(glyphIcon(Glyph::share, IconSize::xl, color));
    setMenuButtonLook(button, color);  // opens at a press, with no menu arrow beside the icon
    auto* menu = new QMenu(button);
    menu->setObjectName(menuName);
    setMenuLook(menu);
    // The style sheet lays an item's icon against the item's outer edge, not inside its padding
    // as the text: at the reading start the icon touched the menu's edge and was cut there.
    menu->setStyleSheet(menu->styleSheet() +
                        QStringLiteral("QMenu::icon { padding: 0 %1px; }").arg(Space::xlNudge));
    new MenuInsideWindow(menu);
    for (const ReportMenuItem& item : items) {
        QAction* action =
            menu->addAction(glyphIcon(item.glyph, IconSize::l, item.color), item.text);
        action->setObjectName(item.name);
        action->setData(static_cast<int>(item.output));
    }
    QObject::connect(menu, &QMenu::triggered, button,
                     [onChoice = std::move(onChoice)](QAction* chosen) {
                         onChoice(static_cast<Output>(chosen->data().toInt()));
                     });
    button->setMenu(menu);
    return button;
}

QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              std::function<void(Output)> onChoice, QWidget* parent) {
    return reportMenuButton(
        objectName, menuName, tooltip, color,
        {{Output::pdf, QStringLiteral("ابعتها PDF"), Glyph::pictureAsPdf,
          QColor::fromRgb(AppColor::errorRed), QStringLiteral("exportPdf")},
         {Output::csv, QStringLiteral("ملف إكسل (CSV)"), Glyph::tableChart,
          QColor::fromRgb(AppColor::successGreen), QStringLiteral("exportCsv")}},
        std::move(onChoice), parent);
}
