#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "kit/ProviderView.h"
#include "kit/RouteTable.h"
#include "shell/HomeProviders.h"
#include "shell/HomeQueries.h"

class AppScope;
class QVBoxLayout;

// ---- Phone actions of the due-today card ----

// Copies the number (when dialable) and shows the failure in a red snack bar.
void reportContactFailure(QWidget* context, const QString& failure,
                          const std::optional<QString>& phone);

// ---- Texts of the cards ----

// maskMoneyIn over every label under the widget.
void maskAmountsIn(QWidget* widget);

// ---- The sections ----

// A section that rebuilds its content whenever one of the providers it follows changes.
class HomeSection : public QWidget {
  public:
    HomeSection(AppScope& scope, QWidget* parent);
    void rebuild();

  protected:
    virtual void build(QVBoxLayout* layout) = 0;
    void follow(ProviderBase* provider);
    AppScope& scope() const { return *scope_; }

  private:
    QPointer<AppScope> scope_;
    QVBoxLayout* layout_;
    bool pending_ = false;
};

class LookupBlockedBanner : public HomeSection {
  public:
    LookupBlockedBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

class NoBackupBanner : public HomeSection {
  public:
    NoBackupBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

class UpdateBanner : public HomeSection {
  public:
    UpdateBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

class IncomeCard : public HomeSection {
  public:
    IncomeCard(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

class NearFinishingSection : public HomeSection {
  public:
    NearFinishingSection(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

// The action tiles and, last, the menu grid.
class QuickActions : public HomeSection {
  public:
    QuickActions(AppScope& scope, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* layout) override;
};

class DueTodayCard : public HomeSection {
  public:
    DueTodayCard(AppScope& scope, QWidget* parent = nullptr);
    static constexpr int shownLimit = 40;

  protected:
    void build(QVBoxLayout* layout) override;
};

// The widget under root that carries the tour key (the "tourKey" property), or null.
QWidget* findTourTarget(QWidget* root, const QString& key);
