#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "testkit/TempFolders.h"
#include "testkit/WorkerCalls.h"

// Signs "المدير" (id 1) in on the scope with the role and, for an employee, the rights given (a
// manager holds every right).
inline void signInTestUser(AppScope& scope, UserRole role, std::int64_t permissions = 255) {
    AppUser user;
    user.id = 1;
    user.name = QStringLiteral("المدير");
    user.role = role;
    user.permissions = permissions;
    currentUserProvider(scope).setValue(SignedInUser{user});
}

// Test fixture: a root scope over a fresh database in a temporary home. After the test the
// scope goes first, then the platform services the test replaced are reset.
class ScopeFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        scope.reset();
        Platform::reset();
    }
    // Runs fn(Db&) on the scope's database and waits for its answer.
    template <class F>
    auto run(F&& fn) {
        return runOn(scope->database(), std::forward<F>(fn));
    }
    template <class T>
    static T read(FutureProvider<T>& provider) {
        return readProvider(provider);
    }

    TempFolders folders;
    std::unique_ptr<AppScope> scope = std::make_unique<AppScope>();
};
