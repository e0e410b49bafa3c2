#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// The export button of a list or report: an icon button with its tooltip whose menu offers
// "ابعتها PDF" (value "pdf", action "exportPdf") and "ملف إكسل (CSV)" (value "csv", action
// "exportCsv"); choosing one calls onChoice with its value. The menu is named menuName.
// One item of a report's menu: the value passed to onChoice, its text, its icon and colour, and
// the action's object name.
struct ReportMenuItem {
    QString value;
    QString text;
    char16_t glyph;
    QColor color;
    QString name;
};
// The same button with the items given, in their order.
QToolButton* reportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              const QList<ReportMenuItem>& items,
                              std::function<void(const QString&)> onChoice,
                              QWidget* parent = nullptr);

QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              std::function<void(const QString&)> onChoice,
                              QWidget* parent = nullptr);
