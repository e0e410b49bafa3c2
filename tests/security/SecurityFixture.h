#pragma once

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <memory>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/QueryHelpers.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "shell/AppScope.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/Fakes.h"
#include "testkit/TempFolders.h"
#include "testkit/UserRows.h"
#include "testkit/WorkerCalls.h"

// A root scope over a fresh database in a temporary home, with a fake clock at a whole
// second and a fake random source.
class SecurityTest : public ::testing::Test {
  protected:
    SecurityTest() {
        Platform::setClock(clock);
        Platform::setSecureRandom(random);
    }
    ~SecurityTest() override {
        scope.reset();
        Platform::reset();
    }

    AppDatabase& database() { return scope->database(); }
    CurrentUserController& users() { return currentUserProvider(*scope); }

    template <class F>
    auto run(F&& fn) {
        return runOn(database(), std::forward<F>(fn));
    }

    // A user row; a PIN is hashed with a fresh salt when given.
    std::int64_t addUser(const QString& name, UserRole role, const QString& pin = QString(),
                         std::int64_t permissions = 0) {
        return insertUserRow(database(), name, role, pin, permissions);
    }

    AppUser userRow(std::int64_t id) {
        auto row = awaitFuture(findUserById(database(), id));
        if (!row) throw std::runtime_error("no such user");
        return *row;
    }

    void setColumn(std::int64_t id, const char* column, SqlValue value) {
        const QString sql =
            QStringLiteral("UPDATE app_users SET %1 = ? WHERE id = ?").arg(QLatin1String(column));
        run([sql, value, id](Db& db) { return db.execute(sql, {value, id}); });
    }

    // Signs the user in directly (as a test set-up step).
    void signInAs(std::int64_t id) { users().setValue(SignedInUser{userRow(id)}); }

    TempFolders folders;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    std::shared_ptr<FakeSecureRandom> random = std::make_shared<FakeSecureRandom>();
    std::unique_ptr<AppScope> scope = std::make_unique<AppScope>();
};
