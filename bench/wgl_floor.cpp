// The floor the Windows edition is measured against: a plain Win32 window
// where the greeting's is (242,164, 380 x 324), a GDI pixel format, a WGL
// context and a 50 ms SetTimer, making exactly the greeting's GL calls per
// frame and nothing else. Its six pictures are made in memory.
//
//   greeting-floor-wgl SIDE     six SIDE x SIDE pictures
#include <windows.h>

#include "floor_frame.h"

namespace {

int side = 256;
int angle = 0;
HDC dc = nullptr;
floorframe::Pictures pictures;

void Paint()
{
    floorframe::Draw(angle, side, pictures);
    SwapBuffers(dc);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        Paint();
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE:
        floorframe::SetProjection(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_TIMER:
        angle += 3;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    if (commandLine && *commandLine)
        side = _wtoi(commandLine);
    pictures = floorframe::MakePictures(side);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"GreetingFloor";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"GreetingFloor", L"greeting-floor", WS_OVERLAPPEDWINDOW, 242, 164, 380, 324,
                                  nullptr, nullptr, instance, nullptr);
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 24;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
    wglMakeCurrent(dc, wglCreateContext(dc));
    floorframe::Start();
    SetTimer(window, 1, 50, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
