#pragma once

#include <QString>

#include "security/AppSettings.h"

class AppScope;

// The scope's settings record once its running load has ended.
AppSettings loadedSettings(AppScope& scope);

// Stores one setting straight in the scope's database, then raises the data revision, as a
// write elsewhere in the program would.
void storeSettingAndRaise(AppScope& scope, const QString& key, const QString& value);
