#pragma once

#include <QWidget>

class AppScope;

// "تصنيف العملاء": the grade chips, the summary and the list of customerScoresProvider, from the
// most to the least worrying.
class CustomerScoresScreen : public QWidget {
  public:
    explicit CustomerScoresScreen(AppScope& scope, QWidget* parent = nullptr);
};
