/*
 * Both operators of ScopeRef pass through this one check, so neither yields a null scope.
 */
#include "shell/ScopedProvider.h"

#include "data/Errors.h"

AppScope& ScopeRef::operator*() const {
    if (!scope_) throw StateError(QStringLiteral("the app scope is gone"));
    return *scope_;
}
