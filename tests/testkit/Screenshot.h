#pragma once

#include <QString>

class QWidget;

// Saves a PNG of a widget under the build folder's screenshots directory (PELLOMAR_SCREENSHOTS)
// for a human look; returns the file path, or an empty text when nothing was written.
QString saveScreenshot(QWidget& widget, const QString& name);
