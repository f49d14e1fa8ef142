// The loop and the error box on Windows: the message loop, the process's
// show command, and the standard message box.
#include "platform/Application.h"

#include "ApplicationWindow.h"
#include "Contract.h"
#include "FormWindow.h"
#include "platform/ApplicationTitle.h"
#include "system/Utf16.h"

#include <cstdio>
#include <vector>

namespace {

int showCommand = SW_SHOWNORMAL;

std::string ExecutablePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return sys::FromUtf16({path.data(), length});
        path.resize(path.size() * 2);
    }
}

// What the program's first window is to look like, as whoever started the
// process asked: 3 maximised, 7 minimised without activation.
int StartShowCommand()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
}

BOOL CALLBACK DisableIfEnabled(HWND window, LPARAM list)
{
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

// The windows of this thread that can take input now, disabled while a
// message box is open, as the box's owner alone would be.
std::vector<HWND> DisableThreadWindows()
{
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableIfEnabled, reinterpret_cast<LPARAM>(&disabled));
    return disabled;
}

} // namespace

namespace win32 {

int RunWhenReady(int argc, char* argv[], void (*program)())
{
    const int exitCode = RunProgram(argc, argv, program);
    win32::DestroyApplicationWindow();
    return exitCode;
}

std::string StartPlatform(int&, char**)
{
    showCommand = StartShowCommand();
    const std::string path = ExecutablePath();
    win32::CreateApplicationWindow(ApplicationTitleFromPath(path));
    return path;
}

// The application window (the task bar's button) and the form as the
// process was started: minimised or not.
void ShowMainForm(TForm& mainForm)
{
    const bool minimised = showCommand == SW_SHOWMINNOACTIVE;
    ShowWindow(win32::ApplicationWindow(), minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    layer::WindowOf<TWin32FormWindow>(mainForm).ShowAsStarted(showCommand);
}

void RunLoop()
{
    MSG message;
    while (!layer::LoopEnding() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void QuitLoop() { PostQuitMessage(0); }

// The standard message box: error icon, one OK button. Its own loop goes
// on delivering ticks and paints.
void ShowErrorBox(const std::string& caption, const std::string& text)
{
    const HWND active = GetActiveWindow();
    const std::vector<HWND> disabled = DisableThreadWindows();
    MessageBoxW(win32::ApplicationWindow(), sys::ToUtf16(text).c_str(), sys::ToUtf16(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
    if (active && IsWindow(active))
        SetActiveWindow(active);
}

} // namespace win32
