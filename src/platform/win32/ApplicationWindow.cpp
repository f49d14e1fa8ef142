// The hidden application window: it owns the forms, carries the task-bar
// button with the application title, receives the timers' ticks, and
// keeps the application's minimised state.
#include "ApplicationWindow.h"

#include "FormWindow.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "system/Utf16.h"

#include <utility>

namespace {

constexpr wchar_t ApplicationClass[] = L"TApplication";

HWND applicationWindow = nullptr;
int screenDpi = 96;
TForm* hiddenByMinimise = nullptr; // shown again when the application is restored

void RestoreApplication()
{
    if (TForm* form = std::exchange(hiddenByMinimise, nullptr)) {
        const HWND window = layer::WindowOf<TWin32FormWindow>(*form).Handle();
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
            layer::ReportTimerDue(*reinterpret_cast<TTimer*>(wParam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_RESTORE) {
                const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
                RestoreApplication();
                return result;
            }
            break;
        case WM_CLOSE: // from the task-bar button's menu: the main form closes
            if (TForm* form = layer::MainForm())
                PostMessageW(layer::WindowOf<TWin32FormWindow>(*form).Handle(), WM_CLOSE, 0, 0);
            return 0;
        }
    } catch (...) {
        layer::ReportException();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

namespace win32 {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HWND ApplicationWindow() { return applicationWindow; }

// The application window is a popup of no size: it is never seen itself,
// but its task-bar button is the program's, with the title on it.
void CreateApplicationWindow(const std::string& title)
{
    if (applicationWindow)
        return;
    const HDC screen = GetDC(nullptr);
    screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationProcedure;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = ApplicationClass;
    RegisterClassExW(&windowClass);
    applicationWindow = CreateWindowExW(0, ApplicationClass, sys::ToUtf16(title).c_str(),
                                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                        nullptr, nullptr, Instance(), nullptr);
}

void DestroyApplicationWindow()
{
    if (applicationWindow)
        DestroyWindow(applicationWindow);
    applicationWindow = nullptr;
}

int Scaled(int pixels) { return MulDiv(pixels, screenDpi, 96); }

std::wstring ResourceName(const std::string& name) { return sys::ToUtf16(name); }

void MinimiseApplication(TForm& form)
{
    hiddenByMinimise = &form;
    ShowWindow(layer::WindowOf<TWin32FormWindow>(form).Handle(), SW_HIDE);
    ShowWindow(applicationWindow, SW_SHOWMINNOACTIVE);
}

} // namespace win32
