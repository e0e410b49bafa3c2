#pragma once

#include <QCoroTask>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "sales/InterestChoice.h"

class QLineEdit;
class QVBoxLayout;

// "فايدة التقسيط": how the interest is counted, with presets for the percentages and the value
// typed; "تمام" closes it with the choice.
class InterestSheet : public QWidget {
  public:
    InterestSheet(InterestMode mode, std::int64_t months, double value, QWidget* parent = nullptr);
    InterestMode mode() const { return mode_; }
    QString text() const;
    void switchMode(InterestMode mode);

  private:
    void refresh();

    InterestMode mode_;
    std::int64_t months_;
    QLineEdit* field_;
    QWidget* modes_;
    QWidget* presets_;
    QWidget* notes_;
};

QCoro::Task<std::optional<InterestChoice>> showInterestSheet(QWidget* context, InterestMode mode,
                                                             std::int64_t months, double value);
