#pragma once

#include <QCoroTask>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "data/Enums.h"

// The sheet's answer: the mode and its value (piasters for a fixed amount).
struct InterestChoice {
    InterestMode mode = InterestMode::totalPercent;
    double value = 0;
};

// The content of the sheet "فايدة التقسيط": the three modes, the presets of a percent mode, the
// value field and "تمام", which closes the sheet with the choice.
class InterestSheet : public QWidget {
  public:
    InterestSheet(InterestMode mode, std::int64_t months, double value, QWidget* parent = nullptr);
    InterestMode mode() const { return mode_; }
    QLineEdit* field() const { return field_; }
    InterestChoice choice() const;
    void switchMode(InterestMode mode);

  private:
    void rebuild();
    InterestMode mode_;
    std::int64_t months_;
    QLineEdit* field_;
    QWidget* modes_;
    QWidget* presets_;
    QWidget* note_;
};

QCoro::Task<std::optional<InterestChoice>> showInterestSheet(QWidget* context, InterestMode mode,
                                                             std::int64_t months, double value);
