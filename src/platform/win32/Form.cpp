// The form's window on Windows: a sizeable frame with system menu, minimise
// and maximise buttons, owned by the application window, painting inside
// BeginPaint and EndPaint.
#include "Contract.h"
#include "FormWindow.h"

#include "ApplicationWindow.h"
#include "platform/Application.h"
#include "platform/Object.h"
#include "system/Utf16.h"

#include <cstdio>

namespace {
constexpr wchar_t FormClass[] = L"TGreetingForm";

void RegisterFormClass()
{
    // The static's initialiser runs on the first call only, so every later form reuses the class.
    // A failed registration is not reported here: CreateWindowExW then fails for want of the
    // class, and Create throws.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // A window of its own device context: the GL context is made on it
        // once, and every paint draws through it.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = TWin32FormWindow::WindowProcedure;
        windowClass.hInstance = win32::Instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = FormClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// False for every form while there is no main form, as MainForm() is then null.
bool IsMainForm(TForm& form) { return layer::MainForm() == &form; }
} // namespace

// No HWND exists yet, only the object; Create makes the window from the values set before it.
std::unique_ptr<TFormWindow> win32::CreateFormWindow(TForm& form) { return std::make_unique<TWin32FormWindow>(form); }

TWin32FormWindow::~TWin32FormWindow()
{
    // The window goes before its icons, which it was given by handle in WM_SETICON. DestroyWindow
    // also sends messages back into Receive, so the members must still be whole here.
    Destroy();
    for (HICON icon : {largeIcon, smallIcon})
        if (icon)
            DestroyIcon(icon);
}

// ---- the description's values -------------------------------------------------

void TWin32FormWindow::SetCaption(const std::string& text)
{
    // Kept even without a window, since Create passes it on as the first title.
    caption = sys::ToUtf16(text);
    if (window)
        SetWindowTextW(window, caption.c_str());
}

void TWin32FormWindow::SetColour(const std::string& value)
{
    unsigned red = 0, green = 0, blue = 0;
    char end = 0;
    if (value == "ButtonFace") {
        // Only the flag changes; EraseBackground then ignores whatever colour holds.
        systemColour = true;
    } else if (value.size() == 7 && std::sscanf(value.c_str(), "#%2x%2x%2x%c", &red, &green, &blue, &end) == 3) {
        systemColour = false;
        // "#FF8000" reads as 255, 128, 0, and RGB packs red lowest, giving 0x000080FF.
        colour = RGB(red, green, blue);
    } else {
        throw InvalidPropertyValue();
    }
}

// The same picture at the two sizes the shell shows; the first form's is
// the application's icon too.
void TWin32FormWindow::SetIcon(const std::string& name)
{
    const std::wstring resource = win32::ResourceName(name);
    const auto load = [&](int sizeX, int sizeY) {
        // Loaded without LR_SHARED, so the handles are this object's own and the destructor frees
        // them.
        return static_cast<HICON>(LoadImageW(win32::Instance(), resource.c_str(), IMAGE_ICON, GetSystemMetrics(sizeX),
                                             GetSystemMetrics(sizeY), LR_DEFAULTCOLOR));
    };
    largeIcon = load(SM_CXICON, SM_CYICON);
    smallIcon = load(SM_CXSMICON, SM_CYSMICON);
    if (!largeIcon || !smallIcon)
        throw EDescriptionError("Icon " + name + " not found");
    const HWND application = win32::ApplicationWindow();
    if (!SendMessageW(application, WM_GETICON, ICON_BIG, 0)) {
        SendMessageW(application, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
        SendMessageW(application, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    }
}

// Windows places a window exactly where it is told: the bounds are the
// outer frame's, at the screen's scale.
void TWin32FormWindow::Create(const TBounds& bounds)
{
    RegisterFormClass();
    // Passing `this` lets WindowProcedure tie the HWND to the object while this call is still
    // running. Lengths scale from 96 dots per inch: at 144, a width of 200 becomes 300. On failure
    // the null result also overwrites the handle stored during WM_NCCREATE.
    window = CreateWindowExW(0, FormClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                             win32::Scaled(bounds.Left), win32::Scaled(bounds.Top), win32::Scaled(bounds.Width),
                             win32::Scaled(bounds.Height), win32::ApplicationWindow(), nullptr, win32::Instance(), this);
    if (!window)
        throw EOutOfResources("Error creating window");
    // The icons reach the window only here, so SetIcon has to come before Create.
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

// ---- the window -----------------------------------------------------------------

int TWin32FormWindow::ClientWidth() const
{
    // Zeroed first, so a failed GetClientRect gives a width of 0.
    RECT client{};
    GetClientRect(window, &client);
    return client.right - client.left;
}

int TWin32FormWindow::ClientHeight() const
{
    RECT client{};
    GetClientRect(window, &client);
    return client.bottom - client.top;
}

// FALSE asks for no background erase, so the old picture stays until the new one is drawn over it.
void TWin32FormWindow::Invalidate() { InvalidateRect(window, nullptr, FALSE); }

bool TWin32FormWindow::CanDraw() const { return window && IsWindowVisible(window) && !IsIconic(window); }

void TWin32FormWindow::Show() { ShowWindow(window, SW_SHOW); }

void TWin32FormWindow::ShowAsStarted(int showCommand)
{
    // A minimised start never shows the form, only the application window's button. Any other
    // command except SW_SHOWMAXIMIZED, SW_HIDE included, shows it at normal size.
    if (showCommand == SW_SHOWMINNOACTIVE)
        win32::MinimiseApplication(form);
    else
        ShowWindow(window, showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void TWin32FormWindow::Hide()
{
    if (window)
        ShowWindow(window, SW_HIDE);
}

void TWin32FormWindow::Destroy()
{
    // The handle is cleared only afterwards, because WindowProcedure compares it to deliver the
    // messages sent during destruction. Once it is null, a second call does nothing.
    if (window)
        DestroyWindow(window);
    window = nullptr;
}

void TWin32FormWindow::EraseBackground(HDC context)
{
    RECT client{};
    GetClientRect(window, &client);
    if (systemColour) {
        // A system brush belongs to Windows and is not deleted, unlike the solid brush below,
        // which would leak at every erase.
        FillRect(context, &client, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(context, &client, brush);
    DeleteObject(brush);
}

// The paint cycle is Windows' own; the handler draws through the window's
// own device context, not the one BeginPaint gives.
void TWin32FormWindow::Paint()
{
    PAINTSTRUCT paint{};
    // This clears the update region, without which Windows would keep sending WM_PAINT; it also
    // sends WM_ERASEBKGND first when an erase is pending.
    BeginPaint(window, &paint);
    layer::ReportPaintDue(form);
    EndPaint(window, &paint);
}

LRESULT TWin32FormWindow::Receive(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        // Nonzero says the background is done, so Windows does not erase it again.
        return 1;
    case WM_SIZE: // none while minimised: nothing can be drawn then
        layer::ReportResized(form);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits itself, so 0xF022 must still match SC_MINIMIZE, 0xF020.
        // Other forms fall through and minimise on their own.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && IsMainForm(form)) {
            win32::MinimiseApplication(form);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        // The suggested rectangle is already in pixels for the new scale, so it does not go
        // through Scaled.
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // DefWindowProcW would destroy the window at once; returning 0 leaves that decision to the
        // window layer.
        layer::ReportCloseAsked(form);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TWin32FormWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TWin32FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // CreateWindowExW has not returned yet, and messages that arrive before it does need the
        // handle.
        created->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object and get the
    // default handling.
    if (!form || form->window != window)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross Windows' own frames.
    try {
        return form->Receive(message, wParam, lParam);
    } catch (...) {
        layer::ReportException();
        return 0;
    }
}
