#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <exception>
#include <optional>

#include "kit/SharedViews.h"
#include "kit/Theme.h"

class AppScope;
class InfoBox;
class QVBoxLayout;
class QWidget;

// The small pieces the contract page, the edit screen and the contract sheets share.

// The short grey bar at the top of a bottom sheet.
QWidget* sheetDragHandle(QWidget* parent);
// The body of a contract screen whose data failed: the friendly error in a red box at the top.
QWidget* contractErrorBody(const std::exception_ptr& failure, const char* boxName);
// A section card with a heading (icon and title) over a column the caller fills.
struct SectionColumn {
    QWidget* card;
    QVBoxLayout* column;
};
SectionColumn sectionColumn(const QString& title, char16_t icon, const char* objectName);
// A full-width filled button in a colour (disabled grey while not enabled).
class QPushButton;
QPushButton* filledButton(const QString& text, QRgb color, std::optional<char16_t> icon,
                          QWidget* parent = nullptr);
