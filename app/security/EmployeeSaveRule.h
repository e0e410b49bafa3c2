#pragma once

#include <QString>

// The save rule of the employee editor: a trimmed name of two characters or more, and for a
// new employee a chosen PIN.
bool canSaveEmployee(const QString& name, bool isNewEmployee, bool pinChosen);
