#pragma once

#include <QPointer>
#include <QWidget>

class AppScope;
class QScrollArea;
class QVBoxLayout;

// The merchant's home: the app bar with the privacy eye and the settings button, the banners,
// the income card, the near-finishing list, the quick actions with the menu grid and the
// due-today card, laid out in one column below 900 wide and in two from 900 on.
class HomeScreen : public QWidget {
  public:
    static constexpr int wideFrom = 900;

    HomeScreen(AppScope& scope, QWidget* parent = nullptr);
    bool isWide() const { return wide_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void arrange(bool wide);
    // The side column of sections beside the due-today card, centred; or one scrolling list.
    void arrangeWide(QVBoxLayout* bodyLayout);
    void arrangeNarrow(QWidget* body, QVBoxLayout* bodyLayout);
    QPointer<AppScope> scope_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QWidget* banners_;
    QWidget* income_;
    QWidget* nearFinishing_;
    QWidget* quickActions_;
    QWidget* dueToday_;
    bool wide_ = false;
    bool arranged_ = false;
};
