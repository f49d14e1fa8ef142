// The loop and the error box with no screen: the loop answers the driver,
// and an error box is open until the driver dismisses it.
#include "Contract.h"
#include "FormWindow.h"

#include "platform/Application.h"

#include <cstdio>

namespace headless {

// The driver names the program.
std::string StartPlatform(int& argc, char** argv) { return argc > 0 && argv[0] ? argv[0] : "greeting"; }

void RunLoop()
{
    DispatchUntil([] { return layer::LoopEnding(); });
}

// The loop looks at the application's state after every event.
void QuitLoop() {}

// While the box is open the window takes no clicks (the driver's Close is
// refused) and ticks and paints go on.
void ShowErrorBox(const std::string& caption, const std::string& text)
{
    std::size_t depth = 0;
    headless::Publish([&](headless::TSession::Shared& state) {
        state.boxes.push_back({caption, text});
        depth = state.boxes.size();
    });
    headless::DispatchUntil([depth] {
        std::lock_guard lock(headless::Current().lock);
        return headless::Current().boxes.size() < depth;
    });
}

} // namespace headless
