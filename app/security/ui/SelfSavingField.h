#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/WriteAction.h"

class AppScope;
class MoneyField;
class QLabel;
class QLineEdit;

// The right of every write of the settings sections, with its red sentence.
WriteAction::Right settingsSectionRight();

// saveSetting through the write action: the rights asked again at the press (those of the
// settings sections unless others are given; a missing one stops with its red sentence), and on
// failure the red snack bar with friendlyError in the window of context. onFailure runs, while
// context exists, whenever nothing was saved (a failure, or a save that did not start), so a box
// can show the stored value again. True when the write went through.
QCoro::Task<bool> saveSettingOrReport(AppScope& scope, QWidget* contextWidget, QString key,
                                      QString value, std::function<void()> onFailure = {},
                                      std::vector<WriteAction::Right> rights = {
                                          settingsSectionRight()});

// Amounts typed in pounds and stored in piasters (late fee amount and cap). Saves when the
// field loses focus or Enter is pressed.
class MoneySettingField : public QWidget {
  public:
    MoneySettingField(AppScope& scope, const QString& label, const QString& note,
                      std::int64_t value, const QString& key, QWidget* parent = nullptr);
    // The stored value after a reload; the text in the field is left as it is.
    void setValue(std::int64_t value) { value_ = value; }
    std::int64_t value() const { return value_; }
    QLineEdit* input() const;
    QCoro::Task<void> save();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppScope& scope_;
    MoneyField* field_;
    std::int64_t value_;
    QString key_;
};

// The late-fee grace days.
class GraceDaysField : public QWidget {
  public:
    GraceDaysField(AppScope& scope, const QString& label, const QString& suffix, std::int64_t days,
                   const QString& key, QWidget* parent = nullptr);
    void setValue(std::int64_t days) { days_ = days; }
    QLineEdit* input() const { return input_; }
    QCoro::Task<void> save();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppScope& scope_;
    QLineEdit* input_;
    std::int64_t days_;
    QString key_;
};

// A number of the sale defaults (percent, months, or whole pounds with the money flag).
class NumberSettingField : public QWidget {
  public:
    NumberSettingField(AppScope& scope, const QString& label, const QString& suffix,
                       const QString& initialText, const QString& key, bool integerOnly, bool money,
                       std::int64_t storedPiasters = 0, QWidget* parent = nullptr);
    // The last saved form after a reload; the text in the field is left as it is.
    void setInitial(const QString& initialText, std::int64_t storedPiasters = 0);
    QLineEdit* input() const { return input_; }
    QCoro::Task<void> save();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppScope& scope_;
    QLineEdit* input_;
    QString initial_;
    std::int64_t stored_;
    QString key_;
    bool money_;
};
