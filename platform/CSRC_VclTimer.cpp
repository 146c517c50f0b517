#include "platform/CSRC_VclTimer.h"

#include <QTimer>
#include <algorithm>

TVclTimer::TVclTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    // A coarse timer may fire a little early; the tick counts of the scheduler assume whole ticks.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        // Copied, so a handler that replaces itself finishes running.
        const std::function<void()> handler = onTimer_;
        if (handler) handler();
    });
}

void TVclTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

void TVclTimer::SetInterval(unsigned ms) {
    interval_ = ms;
    Restart();
}

void TVclTimer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    Restart();
}

unsigned TVclTimer::EffectiveIntervalMs() const {
    return std::max(interval_, K_TIMER_TICK_FLOOR_MS);
}

bool TVclTimer::IsRunning() const {
    return timer_->isActive();
}

void TVclTimer::Restart() {
    timer_->stop();
    if (enabled_ && interval_ != 0 && onTimer_)
        timer_->start(int(std::min(EffectiveIntervalMs(), 0x7FFFFFFFu)));
}
