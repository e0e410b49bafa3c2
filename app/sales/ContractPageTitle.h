#pragma once

#include <QString>

struct ContractBundle;

// The contract page's title: the item name when it is not blank, else the opener's title, else
// "السلعة".
QString contractPageTitle(const ContractBundle* bundle, const QString& openerTitle);
