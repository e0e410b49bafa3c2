#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "data/Enums.h"
#include "security/SignedInUser.h"

// A set of permissions: the bit mask stored in app_users.permissions. Bit 1 << index grants
// the permission of that index; bits above the eighth count for nothing. Immutable: every
// operation answers a new set.
class PermissionSet {
  public:
    constexpr PermissionSet() = default;
    constexpr explicit PermissionSet(std::int64_t mask) : mask_(mask) {}
    constexpr std::int64_t mask() const { return mask_; }
    constexpr bool operator==(const PermissionSet&) const = default;

  private:
    std::int64_t mask_ = 0;
};

inline constexpr int permissionKinds = 8;

bool containsPermission(PermissionSet set, Permission permission);
PermissionSet withPermission(PermissionSet set, Permission permission);
PermissionSet withoutPermission(PermissionSet set, Permission permission);
PermissionSet togglePermission(PermissionSet set, Permission permission, bool on);
// The held permissions in declared order.
std::vector<Permission> heldPermissions(PermissionSet set);
int permissionCount(PermissionSet set);
// Every permission: mask 255.
PermissionSet allPermissions();
// What a new employee starts with: recordPayments alone.
PermissionSet newEmployeePermissions();

// Texts of a permission: the short label of chips and switches, the description under a
// switch; three permissions are sensitive (drawn in the warning colour).
QString permissionLabel(Permission permission);
QString permissionDescription(Permission permission);
bool isSensitivePermission(Permission permission);
// The red sentence of a user without viewProfit, where a screen of the profit or the cost prices
// refuses him.
QString profitRightRefusal();
// The red sentence of a user without manageSettings, where a write of the settings refuses him.
QString settingsRightRefusal();

// Every permission for a manager, whatever his stored bits; the stored bits otherwise.
PermissionSet permissionSetOf(const SignedInUser& user);
bool userHasPermission(const SignedInUser& user, Permission permission);
// The check against the signed-in user of a scope, hasPermission(scope, permission), is beside
// the current-user provider (security/CurrentUser.h).
