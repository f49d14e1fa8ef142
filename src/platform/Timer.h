#pragma once
#include "Object.h"

#include <cstdint>

// A message-driven timer. Its ticks arrive through the event loop on the main
// thread; ticks that fall due while the loop is busy are merged into one.
class TTimer : public TObject {
public:
    TTimer() = default;
    ~TTimer() override;

    void SetInterval(unsigned milliseconds);
    unsigned Interval() const { return interval; }
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);

    // Test seam: while set, starting a platform timer fails as it does when
    // the system has none left.
    static void SetFailToStartForTesting(bool fail);

    // On every tick of the platform timer (the layer's ReportTimerDue).
    void Tick();

private:
    // Starts or stops the platform timer as the settings say.
    void UpdateTimer();

    unsigned interval = 1000;
    bool enabled = true;
    TNotifyEvent onTimer;
    std::uintptr_t platformTimer = 0;
    inline static bool failToStart = false;
};
