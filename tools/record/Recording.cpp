/*
 * Runs the greeting in a headless session and moves its clock one timer interval per Tick, keeping
 * the latest presented picture in frame. Construction either reads the first picture or, when a
 * message box has come up, returns early with frame still default-constructed.
 */
#include "Recording.h"

#include "Program.h"
#include "Unit1.h"
#include "platform/Application.h"

#include <stdexcept>

namespace record {

TRecording::TRecording(std::optional<std::pair<int, int>> clientSize)
{
    headless::TStart start;
    start.Program = RunTheGreeting;
    start.ProgramPath = "greeting";
    start.ClientSize = clientSize;
    session = std::make_unique<headless::TSession>(start);
    if (Refusal())
        return;
    if (!session->WindowShown() || session->FramesPresented() < 1)
        throw std::runtime_error("the greeting did not show its window (exit code " +
                                 std::to_string(session->ExitCode().value_or(0)) + ")");
    frame = session->Frame();
}

TRecording::~TRecording() = default;

std::optional<std::string> TRecording::Refusal() const
{
    const auto boxes = session->Boxes();
    if (boxes.empty())
        return std::nullopt;
    return boxes.front().Text;
}

unsigned TRecording::TickMilliseconds() const { return Form1->Timer1->Interval(); }

void TRecording::Tick()
{
    const long before = session->FramesPresented();
    session->Advance(static_cast<int>(TickMilliseconds()));
    // Exactly one new frame is accepted: from 5 presented, 6 passes, while 5 or 7 throws, since a
    // skipped or extra frame would upset the even spacing.
    if (session->FramesPresented() != before + 1)
        throw std::runtime_error("a tick brought " + std::to_string(session->FramesPresented() - before) +
                                 " frames instead of one");
    session->Frame(frame);
}

} // namespace record
