#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "kit/SharedViews.h"
#include "security/AppMode.h"
#include "security/AppSettings.h"

class AppScope;
class IconLabel;
class MoneySettingField;
class GraceDaysField;
class NumberSettingField;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// ---- small views shared by the settings, the account card and the employee editor ----

// An on/off switch drawn as a rounded track with a knob; the track takes the colour when on.
class ToggleSwitch : public QAbstractButton {
  public:
    explicit ToggleSwitch(QColor onColor = QColor::fromRgb(AppColor::successGreen),
                          QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(52, 30); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor onColor_;
};

// A row with an icon (none when the glyph is 0), a title over a subtitle and a switch at the
// end. The owner rebuilds the texts through set().
class SwitchRow : public QWidget {
  public:
    SwitchRow(char16_t icon, const QString& title, const QString& subtitle, bool on,
              std::function<void(bool)> onToggled,
              QColor onColor = QColor::fromRgb(AppColor::successGreen), QWidget* parent = nullptr);
    void set(bool on, const QString& subtitle);
    // The icon follows the state: success colour when on, muted when off.
    void setIconFollowsState(bool follows);
    // A small mark right after the title (a warning), whatever the state.
    void setTitleMark(char16_t glyph, const QColor& color);
    IconLabel* titleMark() const { return titleMark_; }
    ToggleSwitch* toggle() const { return switch_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    IconLabel* icon() const { return icon_; }

  private:
    void refreshIcon();
    IconLabel* icon_;
    IconLabel* titleMark_ = nullptr;
    QHBoxLayout* titleRow_;
    QLabel* title_;
    QLabel* subtitle_;
    ToggleSwitch* switch_;
    bool iconFollows_ = false;
    QColor onColor_;
};

// A choice row kept in a holder that replaces it with a fresh one for a new value.
class ChoiceHolder : public QWidget {
  public:
    using Option = QPair<QString, QVariant>;
    ChoiceHolder(const QString& title, QList<Option> options,
                 std::function<void(const QVariant&)> onChoose, QWidget* parent = nullptr);
    void setChosen(const QVariant& value);
    QWidget* choice() const { return choice_; }

  private:
    QString title_;
    QList<Option> options_;
    std::function<void(const QVariant&)> onChoose_;
    QVBoxLayout* layout_;
    QWidget* choice_ = nullptr;
    QVariant chosen_;
    bool hasChosen_ = false;
};

// ---- the settings sections ----

// A section of the settings list: a titled card built from the settings record and given each
// newer record after a reload (text fields keep what the user typed).
class SettingsSection : public SectionCard {
  public:
    SettingsSection(const QString& title, char16_t icon, QWidget* body, QWidget* parent);
    virtual void setSettings(const AppSettings& settings) = 0;
};

// "بيانات المحل": name and phone with their explicit save.
class ShopDataSection : public SettingsSection {
  public:
    ShopDataSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;
    QCoro::Task<void> saveShopData();
    QLineEdit* nameInput() const { return name_; }
    QLineEdit* phoneInput() const { return phone_; }

  private:
    AppScope& scope_;
    AppSettings settings_;
    QLineEdit* name_;
    QLineEdit* phone_;
};

class ProfitMethodSection : public SettingsSection {
  public:
    ProfitMethodSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    void rebuildCards();
    AppScope& scope_;
    AppSettings settings_;
    QVBoxLayout* cards_;
};

class SaleDefaultsSection : public SettingsSection {
  public:
    SaleDefaultsSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    NumberSettingField* margin_;
    NumberSettingField* interest_;
    NumberSettingField* months_;
};

class RoundingSection : public SettingsSection {
  public:
    RoundingSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    ChoiceHolder* choice_;
};

class LateFeeExample : public QFrame {
  public:
    explicit LateFeeExample(const LateFeeSettings& settings, QWidget* parent = nullptr);
};

class LateFeeSection : public SettingsSection {
  public:
    LateFeeSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    void rebuildDetails();
    AppScope& scope_;
    LateFeeSettings fee_;
    ChoiceHolder* choice_;
    QLabel* explanation_;
    QWidget* details_;
    QVBoxLayout* detailsLayout_;
    MoneySettingField* amount_ = nullptr;
    GraceDaysField* grace_ = nullptr;
    MoneySettingField* cap_ = nullptr;
    QWidget* example_ = nullptr;
    QLabel* amountLabel_ = nullptr;
};

class ReceiptPaperSection : public SettingsSection {
  public:
    ReceiptPaperSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    ChoiceHolder* choice_;
    QWidget* usbNote_;
};

// The idle sign-out time and the profit lock; follows the signed-in user's PIN state.
class LockSection : public SettingsSection {
  public:
    LockSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    void refresh();
    AppScope& scope_;
    AppSettings settings_;
    QWidget* noPinWarning_;
    ChoiceHolder* choice_;
    SwitchRow* profitLock_;
};

class LookupUploadSection : public SettingsSection {
  public:
    LookupUploadSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    AppScope& scope_;
    SwitchRow* switch_;
    QLabel* blocked_;
    QWidget* blockedBox_;
    QString blockedReason_;
    InfoBox* rejected_ = nullptr;
    QVBoxLayout* rejectedHolder_;
    QLabel* progress_;
    class QProgressBar* progressBar_;
    QWidget* keyBox_;
    QLabel* keyLine_;
    class QLineEdit* keyField_;
    // The steps of the section: the switch, the publishing progress, the refusal box, the
    // upload key's box.
    QWidget* buildSwitch(QWidget* body);
    void buildProgress(QVBoxLayout* column, QWidget* body);
    QWidget* buildBlockedBox(QWidget* body);
    QWidget* buildKeyBox(QWidget* body);
    void showProgress();
    QCoro::Task<void> saveKey();
};

// "نوع الاستخدام": the usage mode and the switch to the other side.
class UsageModeSection : public SettingsSection {
  public:
    UsageModeSection(AppScope& scope, const AppSettings& settings, QWidget* parent = nullptr);
    void setSettings(const AppSettings& settings) override;

  private:
    AppScope& scope_;
    AppMode mode_;
    QLabel* line_;
    class QPushButton* button_;
};

// The usage-mode confirmation, then the switch; nothing when the answer is no.
QCoro::Task<void> switchAppModeConfirmed(AppScope& scope, QWidget* contextWidget, AppMode target);
