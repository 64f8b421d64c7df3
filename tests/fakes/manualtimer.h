#pragma once

#include "netplatform.h"

#include <functional>
#include <memory>
#include <vector>

class ManualTimerFactory;

// A timer that fires only when the test moves its factory's clock; nothing runs by itself.
class ManualTimer : public Timer {
public:
    explicit ManualTimer(ManualTimerFactory& factory);
    ~ManualTimer() override;

    void SetInterval(int intervalMs) override { intervalMs_ = intervalMs; }
    // Enabling (re)starts the interval from the current time, as a GUI timer does.
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return enabled_; }
    void SetOnTimer(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

    // The interval last set, in milliseconds.
    int IntervalMs() const { return intervalMs_; }
    // Runs the handler once now, enabled or not.
    void Fire();

private:
    friend class ManualTimerFactory;
    ManualTimerFactory& factory_;
    std::function<void()> onTimer_;
    int intervalMs_ = 0;
    bool enabled_ = false;
    int elapsedMs_ = 0;
};

// Makes ManualTimers and moves their common clock by hand.
class ManualTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer() override;
    // Fires every enabled timer once, in creation order, as if each interval had passed.
    void Tick();
    // Lets ms milliseconds pass: each enabled timer fires once per whole interval elapsed.
    void Advance(int ms);
    // The timers alive now, in creation order.
    const std::vector<ManualTimer*>& Timers() const { return timers_; }

private:
    friend class ManualTimer;
    bool Alive(const ManualTimer* timer) const;
    std::vector<ManualTimer*> timers_;
};
