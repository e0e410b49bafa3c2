#include "kit/ExportMenu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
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
    QAction* pdf = menu->addAction(
        glyphIcon(Glyph::pictureAsPdf, IconSize::l, QColor::fromRgb(AppColor::errorRed)),
        QStringLiteral("ابعتها PDF"));
    pdf->setObjectName(QStringLiteral("exportPdf"));
    pdf->setData(QStringLiteral("pdf"));
    QAction* csv = menu->addAction(
        glyphIcon(Glyph::tableChart, IconSize::l, QColor::fromRgb(AppColor::successGreen)),
        QStringLiteral("ملف إكسل (CSV)"));
    csv->setObjectName(QStringLiteral("exportCsv"));
    csv->setData(QStringLiteral("csv"));
    QObject::connect(
        menu, &QMenu::triggered, button,
        [onChoice = std::move(onChoice)](QAction* chosen) { onChoice(chosen->data().toString()); });
    button->setMenu(menu);
    return button;
}
