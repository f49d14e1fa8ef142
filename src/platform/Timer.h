#pragma once
#include "Object.h"

#include <memory>

// A message-driven timer. Its ticks arrive through the event loop on the main
// thread; ticks that fall due while the loop is busy are merged into one.
class TTimer : public TObject {
public:
    TTimer();
    ~TTimer() override;

    void SetInterval(unsigned milliseconds);
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);

    // Test seam: while set, starting a platform timer fails as it does when
    // the system has none left.
    static void SetFailToStartForTesting(bool fail);

private:
    // Starts or stops the platform timer as the settings say; each window
    // layer has its own.
    void UpdateTimer();

    unsigned interval = 1000;
    bool enabled = true;
    TNotifyEvent onTimer;
    inline static bool failToStart = false;
    struct Impl;
    std::unique_ptr<Impl> impl;
};
