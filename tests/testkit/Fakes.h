#pragma once

#include <QDateTime>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/ProcessExit.h"
#include "platform/SecureRandom.h"

// A clock that shows a set time until the test moves it.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(QDateTime start) : now_(std::move(start)) {}
    QDateTime now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void set(QDateTime t) {
        std::lock_guard lock(mutex_);
        now_ = std::move(t);
    }
    void advanceSeconds(qint64 s) {
        std::lock_guard lock(mutex_);
        now_ = now_.addSecs(s);
    }

  private:
    mutable std::mutex mutex_;
    QDateTime now_;
};

// A random source that gives back queued numbers first (each taken modulo the bound), then a
// fixed repeating sequence.
class FakeSecureRandom final : public SecureRandom {
  public:
    void queue(std::initializer_list<std::uint32_t> values) {
        for (auto v : values) queued_.push_back(v);
    }
    std::uint32_t below(std::uint32_t bound) override {
        std::uint32_t v;
        if (!queued_.empty()) {
            v = queued_.front();
            queued_.pop_front();
        } else {
            v = counter_++;
        }
        return v % bound;
    }
    QByteArray bytes(int count) override {
        QByteArray out;
        for (int i = 0; i < count; ++i) out.append(static_cast<char>(below(256)));
        return out;
    }

  private:
    std::deque<std::uint32_t> queued_;
    std::uint32_t counter_ = 0;
};

// A process exit that records the codes asked for and returns, so the test goes on.
class FakeProcessExit final : public ProcessExit {
  public:
    void exit(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};
