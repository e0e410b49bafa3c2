#pragma once

#include <QStringList>

class QMainWindow;

// The application's entry point: the host hands over its main window and the command-line
// arguments (without the program path; they are not read). Everything the run owns is
// parented to the window and ends with it.
void appMain(QMainWindow& window, const QStringList& arguments);

class QWidget;
// Closes every dialog and sheet over the window and every page above the navigator's first.
void closeRoutesAboveFirst(QWidget* window);
