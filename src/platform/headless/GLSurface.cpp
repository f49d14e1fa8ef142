// The GL binding with no screen: Mesa through EGL on its surfaceless
// platform, drawing into a pbuffer of the client area's size. A swap
// presents the frame: it is read back and is what the window shows.
#include "FormWindow.h"
#include "GLPictures.h"

#include "platform/GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

struct TWindowSurface {
    TForm& form;
    int depthBits = 24;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    int width = 0, height = 0; // the pbuffer's
    std::vector<std::uint8_t> readBack; // kept from frame to frame: fresh memory at every frame costs more than the copy
};

struct TRenderContext {
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    // Their textures go with the context.
    headless::TPictureTextures pictures;
};

namespace {

// The surface and context current on the program's thread, the session's.
TWindowSurface*& CurrentSurface() { return headless::Current().currentSurface; }
TRenderContext*& CurrentContext() { return headless::Current().currentContext; }

// Mesa's surfaceless platform needs no display server and no GPU.
EGLDisplay Display()
{
    static const EGLDisplay display = [] {
        EGLDisplay found = EGL_NO_DISPLAY;
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            found = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (found == EGL_NO_DISPLAY || !eglInitialize(found, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        return found;
    }();
    return display;
}

void DestroyPbuffer(TWindowSurface& surface)
{
    if (surface.pbuffer != EGL_NO_SURFACE)
        eglDestroySurface(Display(), surface.pbuffer);
    surface.pbuffer = EGL_NO_SURFACE;
    surface.width = surface.height = 0;
}

// A pbuffer at least the client area's size (1 x 1 at the least), bound
// with the context; a new one when the client area has changed.
bool Bind(TWindowSurface& surface, TRenderContext& context)
{
    const int width = std::max(surface.form.ClientWidth(), 1);
    const int height = std::max(surface.form.ClientHeight(), 1);
    if (surface.pbuffer == EGL_NO_SURFACE || surface.width != width || surface.height != height) {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        const EGLSurface pbuffer = eglCreatePbufferSurface(Display(), context.config, attributes);
        if (pbuffer == EGL_NO_SURFACE)
            return false;
        if (!eglMakeCurrent(Display(), pbuffer, pbuffer, context.context)) {
            eglDestroySurface(Display(), pbuffer);
            return false;
        }
        DestroyPbuffer(surface);
        surface.pbuffer = pbuffer;
        surface.width = width;
        surface.height = height;
        return true;
    }
    return eglMakeCurrent(Display(), surface.pbuffer, surface.pbuffer, context.context) == EGL_TRUE;
}

} // namespace

HWindowSurface GetWindowSurface(TForm& form) { return new TWindowSurface{form}; }

void ReleaseWindowSurface(TForm&, HWindowSurface surface)
{
    if (!surface)
        return;
    if (CurrentSurface() == surface)
        MakeCurrent(nullptr, nullptr);
    DestroyPbuffer(*surface);
    delete surface;
}

// A pbuffer has one buffer: the frame is presented by reading it back at
// the swap, which is what a second buffer would do.
void SetSurfaceFormat(HWindowSurface surface, const TSurfaceFormat& format)
{
    if (surface)
        surface->depthBits = format.DepthBits;
}

HRenderContext CreateRenderContext(HWindowSurface surface)
{
    if (!surface || Display() == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                             EGL_BLUE_SIZE,    8,               EGL_DEPTH_SIZE,      surface->depthBits,
                             EGL_NONE};
    // EGL lists the configs with more bits a colour first; a frame of ten
    // bits a colour would be converted to eight at every read. Eight, as a
    // screen has them, where there is such a config.
    EGLConfig configs[64] = {};
    EGLint found = 0;
    if (!eglChooseConfig(Display(), wanted, configs, 64, &found) || found == 0)
        return nullptr;
    const auto bits = [](EGLConfig config, EGLint name) {
        EGLint value = 0;
        eglGetConfigAttrib(Display(), config, name, &value);
        return value;
    };
    const auto eightBits = std::find_if(configs, configs + found, [&](EGLConfig config) {
        return bits(config, EGL_RED_SIZE) == 8 && bits(config, EGL_GREEN_SIZE) == 8 && bits(config, EGL_BLUE_SIZE) == 8;
    });
    const EGLConfig config = eightBits != configs + found ? *eightBits : configs[0];
    const EGLContext context = eglCreateContext(Display(), config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new TRenderContext{config, context};
}

bool MakeCurrent(HWindowSurface surface, HRenderContext context)
{
    if (!surface || !context) {
        if (Display() != EGL_NO_DISPLAY)
            eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        CurrentSurface() = nullptr;
        CurrentContext() = nullptr;
        return true;
    }
    if (!Bind(*surface, *context))
        return false;
    CurrentSurface() = surface;
    CurrentContext() = context;
    return true;
}

void DeleteRenderContext(HRenderContext context)
{
    if (!context)
        return;
    if (CurrentContext() == context)
        MakeCurrent(nullptr, nullptr);
    eglDestroyContext(Display(), context->context);
    delete context;
}

void SwapBuffers(HWindowSurface surface)
{
    if (!surface || surface != CurrentSurface())
        return;
    const int width = surface->form.ClientWidth(), height = surface->form.ClientHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t>& rows = surface->readBack;
    rows.resize(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!rows.empty())
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    headless::Publish([&](headless::TSession::Shared& state) {
        headless::TFrame& frame = state.frame;
        frame.Width = width;
        frame.Height = height;
        frame.Rgb.resize(rows.size());
        // GL's first row is the bottom one.
        for (int y = 0; y < height; ++y)
            std::memcpy(&frame.Rgb[y * rowBytes], &rows[(height - 1 - y) * rowBytes], rowBytes);
        ++state.frames;
    });
}

headless::TPictureTextures* headless::CurrentPictureTextures()
{
    const TSession::Shared* session = CurrentOrNone();
    return session && session->currentContext ? &session->currentContext->pictures : nullptr;
}

void headless::FitSurfaceToClient(TForm& form)
{
    if (CurrentSurface() && CurrentContext() && &CurrentSurface()->form == &form)
        Bind(*CurrentSurface(), *CurrentContext());
}
