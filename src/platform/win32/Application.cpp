// The application object on Windows: the hidden application window, the
// message loop, the process's show command, and the standard message box.
#include "platform/Application.h"

#include "ApplicationWindow.h"
#include "FormWindow.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorTexts.h"
#include "platform/Timer.h"
#include "system/Utf16.h"

#include <vector>

TApplication* Application = nullptr;

namespace {

constexpr wchar_t ApplicationClass[] = L"TApplication";

HWND applicationWindow = nullptr;
int screenDpi = 96;
TForm* hiddenByMinimise = nullptr; // shown again when the application is restored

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

void RestoreApplication()
{
    if (TForm* form = std::exchange(hiddenByMinimise, nullptr)) {
        const HWND window = Win32WindowOf(*form).Handle();
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }
}

LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_TIMER:
            // The timer's id is the timer.
            reinterpret_cast<TTimer*>(wParam)->Tick();
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_RESTORE) {
                const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
                RestoreApplication();
                return result;
            }
            break;
        case WM_CLOSE: // from the task-bar button's menu: the main form closes
            if (Application && Application->MainForm())
                PostMessageW(Win32WindowOf(*Application->MainForm()).Handle(), WM_CLOSE, 0, 0);
            return 0;
        }
    } catch (...) {
        Application->ShowCurrentException();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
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

// The standard message box: error icon, one OK button. Its own loop goes
// on delivering ticks and paints.
void ShowErrorBox(const std::string& caption, const std::string& text)
{
    const HWND active = GetActiveWindow();
    const std::vector<HWND> disabled = DisableThreadWindows();
    MessageBoxW(applicationWindow, sys::ToUtf16(text).c_str(), sys::ToUtf16(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
    if (active && IsWindow(active))
        SetActiveWindow(active);
}

std::string ModuleName()
{
    const std::string path = ExecutablePath();
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

namespace win32 {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HWND ApplicationWindow() { return applicationWindow; }

int Scaled(int pixels) { return MulDiv(pixels, screenDpi, 96); }

std::wstring ResourceName(const std::string& name) { return sys::ToUtf16(name); }

void MinimiseApplication(TForm& form)
{
    hiddenByMinimise = &form;
    ShowWindow(Win32WindowOf(form).Handle(), SW_HIDE);
    ShowWindow(applicationWindow, SW_SHOWMINNOACTIVE);
}

} // namespace win32

struct TApplication::Impl {
    int showCommand = SW_SHOWNORMAL;
    bool terminated = false;
};

TApplication::TApplication(int&, char**) : impl(std::make_unique<Impl>()) {}

TApplication::~TApplication()
{
    FreeForms();
}

// The application window is a popup of no size: it is never seen itself,
// but its task-bar button is the program's, with the title on it.
void TApplication::Initialize()
{
    if (applicationWindow)
        return;
    impl->showCommand = StartShowCommand();
    const HDC screen = GetDC(nullptr);
    screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    title = ApplicationTitleFromPath(ExecutablePath());

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationProcedure;
    windowClass.hInstance = win32::Instance();
    windowClass.lpszClassName = ApplicationClass;
    RegisterClassExW(&windowClass);
    applicationWindow =
        CreateWindowExW(0, ApplicationClass, sys::ToUtf16(title).c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                        win32::Instance(), nullptr);
}

void TApplication::Run()
{
    if (forms.empty() || impl->terminated)
        return;
    const bool minimised = impl->showCommand == SW_SHOWMINNOACTIVE;
    ShowWindow(applicationWindow, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    Win32WindowOf(*forms.front()).ShowAsStarted(impl->showCommand);
    MSG message;
    while (!impl->terminated && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::Terminate()
{
    impl->terminated = true;
    PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& error)
{
    ShowErrorBox(title, ErrorBoxText(error.what()));
}

int RunApplication(int argc, char* argv[], void (*program)())
{
    const int exitCode = RunProgram(argc, argv, program, [](const std::exception& error) {
        ShowErrorBox(ApplicationErrorCaption, ApplicationErrorText(error, ModuleName()));
    });
    if (applicationWindow)
        DestroyWindow(applicationWindow);
    applicationWindow = nullptr;
    return exitCode;
}
