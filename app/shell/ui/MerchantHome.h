#pragma once

class AppScope;
class QWidget;

// The merchant's home screen: the first page of the merchant shell once a user is signed in.
QWidget* createMerchantHome(AppScope& scope, QWidget* parent = nullptr);
