#pragma once

#include <QTemporaryDir>
#include <memory>

#include "platform/KnownFolders.h"

// Test fixture: a fresh temporary home with Documents, Application Support and Temporary
// folders, installed as the process's known folders for the fixture's lifetime.
class TempFolders {
  public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    QString root() const;
    QString documents() const;
    QString applicationSupport() const;
    QString temporary() const;
    // A path inside Documents.
    QString documentsFile(const QString& name) const;

  private:
    QTemporaryDir dir_;
    std::shared_ptr<RootedKnownFolders> folders_;
};
