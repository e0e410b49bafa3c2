/*
 * Passes links to the desktop's handler and returns its answer.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

bool SystemUrlOpener::open(const QUrl& link) {
    return QDesktopServices::openUrl(link);
}
