#pragma once

#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// The export button of a list or report: an icon button with its tooltip whose menu offers
// "ابعتها PDF" (value "pdf", action "exportPdf") and "ملف إكسل (CSV)" (value "csv", action
// "exportCsv"); choosing one calls onChoice with its value. The menu is named menuName.
QToolButton* exportMenuButton(const QString& objectName, const QString& menuName,
                              const QString& tooltip, const QColor& color,
                              std::function<void(const QString&)> onChoice,
                              QWidget* parent = nullptr);
