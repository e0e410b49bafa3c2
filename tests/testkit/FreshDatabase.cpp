/*
 * Opens the program's database and runs one query through it, so construction ends only after an
 * answer.
 */
#include "testkit/FreshDatabase.h"

FreshDatabase::FreshDatabase() {
    database_ = std::make_unique<AppDatabase>(openAppDatabase());
    run([](Db& db) { db.query(QStringLiteral("SELECT 1")); });
}

FreshDatabase::~FreshDatabase() {
    database_->close();
}

QString FreshDatabase::filePath() const {
    return folders_.documentsFile(appDatabaseFileName);
}
