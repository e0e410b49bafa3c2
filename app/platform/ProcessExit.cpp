/*
 * Leaves through Qt's event loop when an application object exists, directly otherwise.
 */
#include "platform/ProcessExit.h"

#include <QCoreApplication>
#include <cstdlib>

void QtProcessExit::exit(int code) {
    if (QCoreApplication::instance()) {
        QCoreApplication::exit(code);
        return;
    }
    std::exit(code);
}
