#include "platform/Timer.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

// A tick is handed to the loop as a low-priority posted event, at most one
// waiting at a time: late ticks merge, and a handler that opens a nested loop
// (the error box) does not hold up the next tick as a Qt timer event would.
struct TTimer::Impl : QObject {
    explicit Impl(TTimer& owner) : owner(owner) {}

    static QEvent::Type TickEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timerId || tickPending)
            return;
        tickPending = true;
        QCoreApplication::postEvent(this, new QEvent(TickEvent()), Qt::LowEventPriority);
    }

    bool event(QEvent* event) override
    {
        if (event->type() != TickEvent())
            return QObject::event(event);
        tickPending = false;
        if (timerId != 0 && owner.onTimer && !Application->ShuttingDown())
            Application->Dispatch(owner.onTimer, &owner, "OnTimer");
        return true;
    }

    TTimer& owner;
    int timerId = 0;
    bool tickPending = false;
};

TTimer::TTimer() : impl(std::make_unique<Impl>(*this)) {}

TTimer::~TTimer()
{
    if (impl->timerId != 0)
        impl->killTimer(impl->timerId);
}

void TTimer::UpdateTimer()
{
    if (impl->timerId != 0) {
        impl->killTimer(impl->timerId);
        impl->timerId = 0;
    }
    if (!enabled || interval == 0 || !onTimer)
        return;
    // A precise timer keeps the 50 ms steps even; Qt never queues up
    // missed timer events, so late ticks merge as they should.
    impl->timerId = failToStart ? 0 : impl->startTimer(static_cast<int>(interval), Qt::PreciseTimer);
    if (impl->timerId == 0)
        throw EOutOfResources("Not enough timers available");
}
