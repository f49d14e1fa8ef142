// The GL binding on Windows: the form's own device context, a GDI pixel
// format and a WGL context.
#include "platform/GLSurface.h"

#include "FormWindow.h"

namespace {
HDC DeviceContext(HWindowSurface surface) { return reinterpret_cast<HDC>(surface); }
HGLRC Context(HRenderContext context) { return reinterpret_cast<HGLRC>(context); }
} // namespace

HWindowSurface GetWindowSurface(TForm& form)
{
    // The form's class has CS_OWNDC, so each call gives the same device context, and the pixel
    // format set on it lasts between calls.
    return reinterpret_cast<HWindowSurface>(GetDC(layer::WindowOf<TWin32FormWindow>(form).Handle()));
}

void ReleaseWindowSurface(TForm& form, HWindowSurface surface)
{
    ReleaseDC(layer::WindowOf<TWin32FormWindow>(form).Handle(), DeviceContext(surface));
}

// Must come before CreateRenderContext, as WGL needs a pixel format on the device context. Windows
// lets a window's format be set only once.
void SetSurfaceFormat(HWindowSurface surface, const TSurfaceFormat& format)
{
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.DoubleBuffer ? PFD_DOUBLEBUFFER : 0);
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = static_cast<BYTE>(format.DepthBits);
    request.iLayerType = PFD_MAIN_PLANE;
    // This picks the nearest format on offer, so the depth or colour bits may differ from those
    // asked for.
    const int chosen = ChoosePixelFormat(DeviceContext(surface), &request);
    SetPixelFormat(DeviceContext(surface), chosen, &request);
}

HRenderContext CreateRenderContext(HWindowSurface surface)
{
    return reinterpret_cast<HRenderContext>(wglCreateContext(DeviceContext(surface)));
}

bool MakeCurrent(HWindowSurface surface, HRenderContext context)
{
    // A null context leaves the thread with none current.
    return wglMakeCurrent(DeviceContext(surface), Context(context)) != FALSE;
}

void DeleteRenderContext(HRenderContext context)
{
    wglDeleteContext(Context(context));
}

// The call inside passes an HDC, so it reaches GDI's function and not this one again.
void SwapBuffers(HWindowSurface surface)
{
    ::SwapBuffers(DeviceContext(surface));
}
