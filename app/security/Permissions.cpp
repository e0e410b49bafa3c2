/*
 * Works on permission sets as plain bit masks and answers what a user may do. The set operations
 * read or change one bit and leave the rest of the mask as it was, while listing and counting look
 * at the known bits only. For a signed-in user the role comes first: a manager holds everything,
 * and the stored mask decides for the others.
 */
#include "security/Permissions.h"

#include <array>

namespace {

// The masks, loops and text tables count on this number, so a new permission stops the build here
// until they are brought into step.
static_assert(enumCount<Permission>() == permissionKinds);

// One bit for each permission: (1 << 8) - 1 = 255.
constexpr std::int64_t knownBits = (std::int64_t{1} << permissionKinds) - 1;

// Both tables are indexed by enumIndex, so their entries must stay in the declared order of
// Permission.
const std::array<const char*, 8> shortLabels = {
    "يستلم أقساط",  "يضيف ويعدّل عملاء",     "يعمل بيع جديد",      "يسجّل مصاريف",
    "يشوف الأرباح", "يعدّل العقود والدفعات", "ياخد نسخة احتياطية", "يغيّر الإعدادات",
};
const std::array<const char*, 8> descriptions = {
    "يقدر يسجّل الفلوس اللي بيستلمها من العملاء.",
    "يقدر يضيف عميل جديد ويعدّل بياناته وصوره.",
    "يقدر يبيع جهاز بالتقسيط ويحدّد المقدم والنسبة.",
    "يقدر يسجّل مصاريف المحل.",
    "هيشوف مكسبك من كل عميل ومن كل الشغل. سيبها مقفولة غالبًا.",
    "يقدر يغيّر عقد اتعمل خلاص أو يعكس دفعة. صلاحية خطيرة.",
    "يقدر ياخد نسخة من البيانات أو يرجّع نسخة.",
    "يقدر يغيّر النِسَب الافتراضية وطريقة حساب المكسب.",
};

std::size_t slot(Permission permission) {
    return static_cast<std::size_t>(enumIndex(permission));
}

}  // namespace

bool containsPermission(PermissionSet set, Permission permission) {
    return (set.mask() & permissionBit(permission)) != 0;
}

// Bits above the known ones are carried along, here and in withoutPermission, so they still tell
// two sets apart under ==.
PermissionSet withPermission(PermissionSet set, Permission permission) {
    return PermissionSet(set.mask() | permissionBit(permission));
}

PermissionSet withoutPermission(PermissionSet set, Permission permission) {
    return PermissionSet(set.mask() & ~permissionBit(permission));
}

PermissionSet togglePermission(PermissionSet set, Permission permission, bool on) {
    return on ? withPermission(set, permission) : withoutPermission(set, permission);
}

std::vector<Permission> heldPermissions(PermissionSet set) {
    std::vector<Permission> out;
    for (int i = 0; i < permissionKinds; ++i) {
        const auto p = static_cast<Permission>(i);
        if (containsPermission(set, p)) out.push_back(p);
    }
    return out;
}

int permissionCount(PermissionSet set) {
    int n = 0;
    // Each bits &= bits - 1 clears the lowest set bit, so the loop runs once per held permission:
    // 22 becomes 20, 16, then 0, which gives 3. The mask comes first, so 256 + 5 counts as 2.
    for (std::int64_t bits = set.mask() & knownBits; bits != 0; bits &= bits - 1) ++n;
    return n;
}

PermissionSet allPermissions() {
    return PermissionSet(knownBits);
}

PermissionSet newEmployeePermissions() {
    return PermissionSet(permissionBit(Permission::recordPayments));
}

QString permissionLabel(Permission permission) {
    return QString::fromUtf8(shortLabels.at(slot(permission)));
}

QString permissionDescription(Permission permission) {
    return QString::fromUtf8(descriptions.at(slot(permission)));
}

bool isSensitivePermission(Permission permission) {
    return permission == Permission::viewProfit || permission == Permission::editContracts ||
           permission == Permission::manageSettings;
}

QString profitRightRefusal() {
    return QStringLiteral("الأرباح مش من صلاحياتك.");
}

QString settingsRightRefusal() {
    return QStringLiteral("تعديل الإعدادات مش من صلاحياتك.");
}

PermissionSet permissionSetOf(const SignedInUser& user) {
    if (user.user.role == UserRole::manager) return allPermissions();
    return PermissionSet(user.user.permissions);
}

// The manager's answer needs no mask and agrees with permissionSetOf, which gives him the full
// set.
bool userHasPermission(const SignedInUser& user, Permission permission) {
    if (user.user.role == UserRole::manager) return true;
    return containsPermission(permissionSetOf(user), permission);
}
