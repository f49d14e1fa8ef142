// The floor the Windows edition is measured against: a plain Win32 window
// where the greeting's is (242,164, 380 x 324), a GDI pixel format, a WGL
// context and a 50 ms SetTimer, making exactly the greeting's GL calls per
// frame and nothing else. Its six pictures are made in memory.
//
//   greeting-floor-wgl SIDE     six SIDE x SIDE pictures
#include <windows.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Vertex {
    GLfloat s, t, x, y, z;
};
constexpr Vertex Faces[6][4] = {
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, 0.5f, 0}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 1}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, -0.5f, 0.5f, 0}, {0, 0, -0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 1}, {0, 0, 0.5f, -0.5f, 1}},
    {{1, 0, -0.5f, 0.5f, 1}, {1, 1, 0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, -0.5f, 0.5f, 0}},
    {{1, 0, 0.5f, 0.5f, 1}, {1, 1, 0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 0}, {0, 0, 0.5f, 0.5f, 0}},
};

int side = 256;
int angle = 0;
HDC dc = nullptr;
std::array<std::vector<std::uint8_t>, 6> pictures;

void Paint()
{
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(static_cast<GLfloat>(angle), 0, 1, 0);
    glRotatef(static_cast<GLfloat>(angle), 0, 0, 1);
    for (int k = 0; k < 6; ++k) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pictures[k].data());
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        for (const Vertex& v : Faces[k]) {
            glTexCoord2f(v.s, v.t);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glFlush();
    glFinish();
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
        glViewport(0, 0, LOWORD(lParam), HIWORD(lParam));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
        glMatrixMode(GL_MODELVIEW);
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
    for (int k = 0; k < 6; ++k)
        pictures[k].assign(static_cast<size_t>(side) * side * 3, static_cast<std::uint8_t>(40 * k));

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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_DEPTH_TEST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    SetTimer(window, 1, 50, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
