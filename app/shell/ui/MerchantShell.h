#pragma once

#include <QPointer>
#include <QWidget>

class AppScope;

// What a signed-in merchant sees: the update page once for a newer version, else the home.
class MerchantShell : public QWidget {
  public:
    explicit MerchantShell(AppScope& scope, QWidget* parent = nullptr);
    bool isShowingNotice() const { return showingNotice_; }

  private:
    void rebuild();
    AppScope& scope_;
    bool dismissed_ = false;
    bool showingNotice_ = false;
    QPointer<QWidget> view_;
};
