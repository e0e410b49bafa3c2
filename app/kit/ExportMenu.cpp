#include "kit/ExportMenu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

QToolButton* reportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              const QList<ReportMenuItem>& items,
                              std::function<void(const QString&)> onChoice, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(IconSize::xl, IconSize::xl));
    button->setIcon(glyphIcon(Glyph::share, IconSize::xl, color));
    setMenuButtonLook(button);  // opens at a press, with no menu arrow beside the icon
    auto* menu = new QMenu(button);
    menu->setObjectName(menuName);
    setMenuLook(menu);
    for (const ReportMenuItem& item : items) {
        QAction* action =
            menu->addAction(glyphIcon(item.glyph, IconSize::l, item.color), item.text);
        action->setObjectName(item.name);
        action->setData(item.value);
    }
    QObject::connect(
        menu, &QMenu::triggered, button,
        [onChoice = std::move(onChoice)](QAction* chosen) { onChoice(chosen->data().toString()); });
    button->setMenu(menu);
    return button;
}

QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              std::function<void(const QString&)> onChoice, QWidget* parent) {
    return reportMenuButton(
        objectName, menuName, tooltip, color,
        {{QStringLiteral("pdf"), QStringLiteral("ابعتها PDF"), Glyph::pictureAsPdf,
          QColor::fromRgb(AppColor::errorRed), QStringLiteral("exportPdf")},
         {QStringLiteral("csv"), QStringLiteral("ملف إكسل (CSV)"), Glyph::tableChart,
          QColor::fromRgb(AppColor::successGreen), QStringLiteral("exportCsv")}},
        std::move(onChoice), parent);
}
