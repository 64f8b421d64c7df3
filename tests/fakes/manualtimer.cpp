/*
 * Each ManualTimer adds itself to its factory's list when built and removes itself when destroyed,
 * so that list always holds exactly the live timers. Tick and Advance walk a copy of the list and
 * check Alive before each fire.
 */
#include "manualtimer.h"

#include <algorithm>

ManualTimer::ManualTimer(ManualTimerFactory& factory)
    : factory_(factory)
{
    factory_.timers_.push_back(this);
}

ManualTimer::~ManualTimer()
{
    auto& timers = factory_.timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void ManualTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    // Resetting elapsed time makes Advance count a full interval from the moment of enabling.
    elapsedMs_ = 0;
}

void ManualTimer::Fire()
{
    if (onTimer_) {
        // A copy: the handler may replace itself or destroy the timer.
        auto handler = onTimer_;
        handler();
    }
}

std::unique_ptr<Timer> ManualTimerFactory::CreateTimer()
{
    return std::make_unique<ManualTimer>(*this);
}

bool ManualTimerFactory::Alive(const ManualTimer* timer) const
{
    return std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
}

void ManualTimerFactory::Tick()
{
    // Handlers may create or destroy timers, so walk a snapshot and skip the ones that died.
    const auto snapshot = timers_;
    for (ManualTimer* timer : snapshot) {
        if (Alive(timer) && timer->Enabled())
            timer->Fire();
    }
}

void ManualTimerFactory::Advance(int ms)
{
    for (int step = 0; step < ms; ++step) {
        const auto snapshot = timers_;
        for (ManualTimer* timer : snapshot) {
            // A timer with a zero or negative interval never fires here, though Tick still fires
            // it.
            if (!Alive(timer) || !timer->Enabled() || timer->IntervalMs() <= 0)
                continue;
            // Time advances one millisecond per step. Example: with interval 50, Advance(120)
            // fires at 50 and 100 and leaves 20 ms elapsed.
            if (++timer->elapsedMs_ >= timer->IntervalMs()) {
                timer->elapsedMs_ = 0;
                timer->Fire();
            }
        }
    }
}
