#pragma once

#include <QDateTime>

// The source of "now". Business code takes today as a parameter or asks the injected clock;
// nothing reads the system time directly.
class Clock {
  public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
