#pragma once

class AppScope;
class QWidget;

// The customer-mode home until the lookup portal lands: a page that looks nothing up. With
// saveResults it carries the settings button of customer mode.
QWidget* createLookupScreen(AppScope& scope, bool saveResults, QWidget* parent = nullptr);
