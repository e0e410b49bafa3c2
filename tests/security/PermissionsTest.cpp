/*
 * Checks the permission bits, the set operations on them and the question of whether a user holds
 * a permission. The first tests work on plain masks and hand-made users, without a database. One
 * table of permissions with their bits drives several tests, so a new permission needs a row there
 * as well as new totals. The last test goes through the fixture's scope, where the answer depends
 * on who is signed in at that moment.
 */
#include "SecurityFixture.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"

namespace {

struct PermissionRow {
    Permission permission;
    std::int64_t bit;
    bool sensitive;
};

// The bits are the powers of two from 1 to 128, so together they make 255, the mask expected of
// allPermissions(). Changing a bit here would change the meaning of masks already stored with
// users.
const PermissionRow permissionRows[] = {
    {Permission::recordPayments, 1, false}, {Permission::manageCustomers, 2, false},
    {Permission::createSales, 4, false},    {Permission::manageExpenses, 8, false},
    {Permission::viewProfit, 16, true},     {Permission::editContracts, 32, true},
    {Permission::manageBackup, 64, false},  {Permission::manageSettings, 128, true},
};

// Builds a signed-in user in memory, leaving the other fields at their defaults, so the role and
// mask alone decide the result.
SignedInUser userWith(UserRole role, std::int64_t mask) {
    AppUser u;
    u.role = role;
    u.permissions = mask;
    return SignedInUser{u};
}

}  // namespace

TEST(Permissions, BitsLabelsAndSensitivity) {
    for (const auto& row : permissionRows) {
        SCOPED_TRACE(enumValueName(row.permission).toStdString());
        EXPECT_EQ(permissionBit(row.permission), row.bit);
        EXPECT_EQ(isSensitivePermission(row.permission), row.sensitive);
        EXPECT_FALSE(permissionLabel(row.permission).isEmpty());
        EXPECT_FALSE(permissionDescription(row.permission).isEmpty());
        EXPECT_TRUE(containsPermission(PermissionSet(row.bit), row.permission));
        // A mask of one bit must decode to exactly that permission, which also catches two
        // permissions sharing a bit.
        EXPECT_EQ(heldPermissions(PermissionSet(row.bit)), std::vector<Permission>{row.permission});
    }
    EXPECT_EQ(permissionLabel(Permission::recordPayments), QStringLiteral("يستلم أقساط"));
    EXPECT_EQ(permissionDescription(Permission::manageSettings),
              QStringLiteral("يقدر يغيّر النِسَب الافتراضية وطريقة حساب المكسب."));
    EXPECT_EQ(allPermissions().mask(), 255);
    EXPECT_EQ(newEmployeePermissions().mask(), 1);
}

TEST(PermissionSetRules, Table) {
    struct Case {
        std::int64_t mask;
        int count;
        // The order matters in the comparison: 16 + 4 lists createSales (4) before viewProfit
        // (16), from the lowest bit up.
        std::vector<Permission> held;
    } cases[] = {
        {0, 0, {}},
        {1, 1, {Permission::recordPayments}},
        {256 + 1, 1, {Permission::recordPayments}},  // bits above the eighth count for nothing
        {-1, 8, heldPermissions(allPermissions())},
        {16 + 4, 2, {Permission::createSales, Permission::viewProfit}},
        {255, 8, heldPermissions(allPermissions())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // For -1 every bit of the mask is set, yet the count stops at 8 because just the eight
        // known bits are counted.
        EXPECT_EQ(permissionCount(PermissionSet(c.mask)), c.count);
        EXPECT_EQ(heldPermissions(PermissionSet(c.mask)), c.held);
    }
    EXPECT_EQ(heldPermissions(allPermissions()).size(), 8u);
}

TEST(PermissionSetRules, OperationsAnswerNewSets) {
    const PermissionSet base(1);
    // 1 + 16 = 17, and taking bit 1 away again on the next line leaves 16.
    EXPECT_EQ(withPermission(base, Permission::viewProfit), PermissionSet(17));
    EXPECT_EQ(withoutPermission(PermissionSet(17), Permission::recordPayments), PermissionSet(16));
    // Toggling to the state the set is already in gives an equal set.
    EXPECT_EQ(togglePermission(base, Permission::recordPayments, true), base);
    // Bit 32 is not in the set, so switching it off must leave the mask at 1; a plain XOR would
    // wrongly give 33.
    EXPECT_EQ(togglePermission(base, Permission::editContracts, false), base);
    EXPECT_EQ(togglePermission(base, Permission::editContracts, true), PermissionSet(33));
    EXPECT_EQ(base.mask(), 1);                        // unchanged
    // 257 is 256 + 1 and holds the same single permission as 1, but equality compares raw masks
    // and not held permissions.
    EXPECT_NE(PermissionSet(1), PermissionSet(257));  // equal only with the same mask
}

TEST(Permissions, ManagerHoldsEverythingEmployeeOnlyHisBits) {
    // The mask of 0 shows that a manager's rights come from the role and that the stored bits are
    // not consulted.
    const SignedInUser manager = userWith(UserRole::manager, 0);
    const SignedInUser employee = userWith(UserRole::employee, 1 + 32);
    EXPECT_EQ(permissionSetOf(manager), allPermissions());
    EXPECT_EQ(permissionSetOf(employee), PermissionSet(33));
    for (const auto& row : permissionRows) {
        EXPECT_TRUE(userHasPermission(manager, row.permission));
        // 33 is 1 + 32, so the employee must get recordPayments and editContracts and be refused
        // the other six.
        EXPECT_EQ(userHasPermission(employee, row.permission),
                  row.permission == Permission::recordPayments ||
                      row.permission == Permission::editContracts);
    }
}

class HasPermission : public SecurityTest {};

TEST_F(HasPermission, FalseForEverythingWhileNobodyIsSignedIn) {
    for (const auto& row : permissionRows) EXPECT_FALSE(hasPermission(*scope, row.permission));
    // Mask 8 is manageExpenses alone, so one permission can be seen granted and another refused
    // for the same user.
    const auto id = addUser(QStringLiteral("علا"), UserRole::employee, QString(), 8);
    signInAs(id);
    EXPECT_TRUE(hasPermission(*scope, Permission::manageExpenses));
    EXPECT_FALSE(hasPermission(*scope, Permission::viewProfit));
    // The same question that was answered yes above must turn to no, so the answer may not outlive
    // the sign-in.
    users().signOut();
    EXPECT_FALSE(hasPermission(*scope, Permission::manageExpenses));
}
