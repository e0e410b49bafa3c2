#pragma once

#include <QString>

class QWidget;

// Saves a PNG of a widget in the folder PELLOMAR_SCREENSHOTS names (CTest points it at the build
// folder's screenshots directory; without it, a folder in the temporary directory) for a human
// look; returns the file path, or an empty text when nothing was written. On a real X server
// (QT_QPA_PLATFORM=xcb) it also saves the whole screen beside it, as NAME_screen.png.
QString saveScreenshot(QWidget& widget, const QString& name);
