#pragma once

#include "netplatform.h"

#include <QTimer>

#include <functional>
#include <memory>

// The endpoints' poll timer on the Qt event loop: a repeating QTimer of the thread that creates it.
class QtTimer : public Timer {
public:
    QtTimer();
    void SetInterval(int intervalMs) override;
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;
    void SetOnTimer(std::function<void()> onTimer) override;

private:
    QTimer timer_;
    std::function<void()> onTimer_;
};

class QtTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer() override;
};
