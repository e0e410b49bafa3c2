/*
 * Counts the name without its outer spaces, so " a " fails.
 */
#include "security/EmployeeSaveRule.h"

bool canSaveEmployee(const QString& name, bool isNewEmployee, bool pinChosen) {
    return name.trimmed().size() >= 2 && (!isNewEmployee || pinChosen);
}
