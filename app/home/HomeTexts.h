#pragma once

#include <QString>
#include <optional>

#include "home/HomeProviders.h"
#include "home/HomeQueries.h"

// The texts of the home's income card and banners.

QString incomeTitle(const HomePeriodSelection& selection);
QString incomeSubtitle(const HomeIncomeFigures& figures);
std::optional<QString> noBackupBannerText(const BackupAge& age);
QString lookupBlockedBannerText();
// Replaces every money figure in the text by the privacy mask.
QString maskMoneyIn(const QString& text);
