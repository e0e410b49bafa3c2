#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

#include "kit/OutputAction.h"

class QToolButton;
class QWidget;

// One item of a report's menu: the output passed to onChoice, its text, its icon and colour, and
// the action's object name.
struct ReportMenuItem {
    Output output;
    QString text;
    char16_t glyph;
    QColor color;
    QString name;
};
// The export button of a list or report: an icon button with its tooltip whose menu, named
// menuName, offers the items given, in their order; choosing one calls onChoice with its output.
QToolButton* reportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              const QList<ReportMenuItem>& items,
                              std::function<void(Output)> onChoice, QWidget* parent = nullptr);

// The same button with "ابعتها PDF" (Output::pdf, action "exportPdf") and "ملف إكسل (CSV)"
// (Output::csv, action "exportCsv").
QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              std::function<void(Output)> onChoice, QWidget* parent = nullptr);
