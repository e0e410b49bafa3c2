/*
 * Swaps the process-wide known folders for ones under a temporary directory while a fixture lives.
 * The destructor installs the system folders, not those set before, so two fixtures must not
 * overlap.
 */
#include "testkit/TempFolders.h"

#include <QDir>

#include "platform/Platform.h"

TempFolders::TempFolders() {
    folders_ = std::make_shared<RootedKnownFolders>(dir_.path());
    // Documents and Temporary are created on disk here, Application Support is not.
    QDir().mkpath(*folders_->documents());
    QDir().mkpath(*folders_->temporary());
    Platform::setKnownFolders(folders_);
}

TempFolders::~TempFolders() {
    Platform::setKnownFolders(std::make_shared<SystemKnownFolders>());
}

QString TempFolders::root() const {
    return dir_.path();
}
QString TempFolders::documents() const {
    return *folders_->documents();
}
QString TempFolders::applicationSupport() const {
    return *folders_->applicationSupport();
}
QString TempFolders::temporary() const {
    return *folders_->temporary();
}
QString TempFolders::documentsFile(const QString& name) const {
    return documents() + QLatin1Char('/') + name;
}
