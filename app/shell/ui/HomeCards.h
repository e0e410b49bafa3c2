#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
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

// Every character but 0-9 and "+" removed.
QString stripPhoneNumber(const QString& phone);
// At least 7 digits once everything but digits is dropped.
bool hasDialableNumber(const std::optional<QString>& phone);
// The number in international form for a chat link (Egypt's 20 added when missing), or none.
std::optional<QString> whatsAppNumber(const std::optional<QString>& phone);
// phone1 when dialable, otherwise phone2 whatever it holds.
std::optional<QString> contactPhoneOf(const Customer& customer);
// The click-to-chat link of the number, with the message percent-encoded after "?text=" when
// the message is not empty.
QUrl whatsAppChatLink(const QString& number, const QString& message);
// None on success, else the failure text. Both go through the platform's URL opener.
std::optional<QString> openWhatsAppReminder(const QString& message,
                                            const std::optional<QString>& phone);
std::optional<QString> dialPhone(const std::optional<QString>& phone);
// Copies the number (when dialable) and shows the failure in a red snack bar.
void reportContactFailure(QWidget* context, const QString& failure,
                          const std::optional<QString>& phone);

// ---- The reminder text ----

QString defaultReminderTemplate();
QString tidyReminderText(const QString& text);
QString fillReminderTemplate(std::int64_t amount, const QString& businessName,
                             const QString& customerName, const QDateTime& dueDate,
                             std::int64_t installmentNumber, const QString& savedTemplate);

// ---- Texts of the cards ----

QString incomeTitle(const HomePeriodSelection& selection);
QString incomeSubtitle(const HomeIncomeFigures& figures);
std::optional<QString> noBackupBannerText(const BackupAge& age);
QString lookupBlockedBannerText();
// Replaces every money figure in the text by the privacy mask.
QString maskMoneyIn(const QString& text);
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
    static constexpr int shownLimit = dueTodayCardRows;

  protected:
    void build(QVBoxLayout* layout) override;
};

// The widget under root that carries the tour key (the "tourKey" property), or null.
QWidget* findTourTarget(QWidget* root, const QString& key);
