#include "qttimer.h"

QtTimer::QtTimer()
{
    // A precise timer keeps the 100 ms poll near its period; the coarse default may drift by 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimer_)
            onTimer_();
    });
}

void QtTimer::SetInterval(int intervalMs)
{
    timer_.setInterval(intervalMs);
}

void QtTimer::SetEnabled(bool enabled)
{
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

bool QtTimer::Enabled() const
{
    return timer_.isActive();
}

void QtTimer::SetOnTimer(std::function<void()> onTimer)
{
    onTimer_ = std::move(onTimer);
}

std::unique_ptr<Timer> QtTimerFactory::CreateTimer()
{
    return std::make_unique<QtTimer>();
}
