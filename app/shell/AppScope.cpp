#include "shell/AppScope.h"

#include "data/AppDatabase.h"

AppScope::AppScope(QObject* parent) : QObject(parent) {}

AppScope::~AppScope() {
    if (database_) database_->close();
}

AppDatabase& AppScope::database() {
    if (!database_) database_ = std::make_unique<AppDatabase>(openAppDatabase());
    return *database_;
}
