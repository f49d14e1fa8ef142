#pragma once
// The greeting played for a recording: the program's own form and
// handlers on the layer with no screen, its clock moved one tick at a time,
// each frame read back as the program presented it.
#include "platform/headless/Session.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace record {

class TRecording {
public:
    // Starts the greeting from the current folder's pictures, with this
    // client area (the window's own size unless given).
    explicit TRecording(std::optional<std::pair<int, int>> clientSize);
    ~TRecording();

    // What the greeting's error box says when it refused a picture; the
    // window has then not been shown and nothing is recorded.
    std::optional<std::string> Refusal() const;
    // The timer's interval: the time between two frames.
    unsigned TickMilliseconds() const;
    // The frame on the screen now: the first one before any tick.
    const headless::TFrame& Frame() const { return frame; }
    // One tick of the timer and the frame it brings.
    void Tick();

private:
    std::unique_ptr<headless::TSession> session;
    headless::TFrame frame;
};

} // namespace record
