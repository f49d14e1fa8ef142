// The platform timer on a Qt desktop.
#include "Contract.h"
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

namespace {

// A tick is handed to the loop as a low-priority posted event, at most one
// waiting at a time: late ticks merge, and a handler that opens a nested loop
// (the error box) does not hold up the next tick as a Qt timer event would.
class TTickSource : public QObject {
public:
    explicit TTickSource(TTimer& timer) : timer(timer) {}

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
        ticking = true;
        layer::ReportTimerDue(timer);
        ticking = false;
        if (stopped)
            deleteLater();
        return true;
    }

    // A source stopped by the handler of its own tick goes when that tick
    // has ended.
    void Stop()
    {
        killTimer(timerId);
        stopped = true;
        if (!ticking)
            delete this;
    }

    TTimer& timer;
    int timerId = 0;

private:
    bool tickPending = false;
    bool ticking = false;
    bool stopped = false;
};

} // namespace

std::uintptr_t qt::StartPlatformTimer(TTimer& timer, unsigned interval)
{
    auto* source = new TTickSource(timer);
    // A precise timer keeps the 50 ms steps even; Qt never queues up
    // missed timer events, so late ticks merge as they should.
    source->timerId = source->startTimer(static_cast<int>(interval), Qt::PreciseTimer);
    if (source->timerId == 0) {
        delete source;
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(source);
}

void qt::StopPlatformTimer(std::uintptr_t handle)
{
    reinterpret_cast<TTickSource*>(handle)->Stop();
}
