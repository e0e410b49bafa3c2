#include "shell/AppScope.h"

#include "data/AppDatabase.h"
#include "shell/LiveFileCondition.h"

AppScope::AppScope(QObject* parent) : QObject(parent) {}

AppScope::~AppScope() {
    providers_.clear();
    if (database_) database_->close();
}

AppDatabase& AppScope::database() {
    if (!database_) {
        database_ = std::make_unique<AppDatabase>(openAppDatabase());
        // The opening writes nothing into a damaged file (the upgrade of an older version)
        // until the user has chosen what to do with it.
        database_->setOpeningGate(&holdOpeningOfDamagedFile);
    }
    return *database_;
}

StateProvider<std::int64_t>& dataRevisionProvider(AppScope& scope) {
    return scope.dataRevision();
}

std::int64_t bumpDataRevision(AppScope& scope) {
    scope.dataRevision().update([](std::int64_t v) { return v + 1; });
    return scope.dataRevision().get();
}
