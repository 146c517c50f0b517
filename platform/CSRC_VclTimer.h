// A timer that keeps the timing of the Windows form timers the program was tuned on: it never fires
// faster than the system tick.
#pragma once

#include <QObject>
#include <functional>

class QTimer;

// The Windows system tick that bounds how often a form timer can fire.
constexpr unsigned K_TIMER_TICK_FLOOR_MS = 16;

class TVclTimer : public QObject {
public:
    explicit TVclTimer(QObject* parent = nullptr);

    // As with a form timer, it runs only while enabled, with a non-zero interval and a handler set;
    // changing any of them starts the interval afresh.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void SetInterval(unsigned ms);
    unsigned Interval() const { return interval_; }
    void SetOnTimer(std::function<void()> handler);

    // The period it really fires at: the interval, but at least one system tick.
    unsigned EffectiveIntervalMs() const;
    bool IsRunning() const;

private:
    void Restart();

    QTimer* timer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    std::function<void()> onTimer_;
};
