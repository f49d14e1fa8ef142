/*
 * Ties a form's window to an OpenGL context through Qt. A surface holds only the form and looks
 * its window up at each use. SetSurfaceFormat has to come before CreateRenderContext, which copies
 * the window's requested format into the context. If a context cannot be created or made current,
 * the window falls back to painting its plain background colour.
 */
#include "platform/GLSurface.h"

#include "FormWindow.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>

struct TWindowSurface {
    TForm& form;
    TQtFormWindow& Window() { return layer::WindowOf<TQtFormWindow>(form); }
};

struct TRenderContext {
    QOpenGLContext context;
};

HWindowSurface GetWindowSurface(TForm& form)
{
    auto* surface = new TWindowSurface{form};
    surface->Window().create();
    return surface;
}

void ReleaseWindowSurface(TForm&, HWindowSurface surface) { delete surface; }

void SetSurfaceFormat(HWindowSurface surface, const TSurfaceFormat& request)
{
    if (!surface)
        return;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(request.DoubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(request.DepthBits);

    TQtFormWindow& window = surface->Window();
    // This compares what was asked for, not what the platform granted, so repeating a request
    // never recreates the window.
    if (window.requestedFormat() == format && window.handle())
        return;
    // A window's visual is fixed when it is created; it is still hidden here,
    // so it is created again with the chosen format.
    const bool existed = window.handle() != nullptr;
    if (existed)
        window.destroy();
    window.setFormat(format);
    window.create();
}

HRenderContext CreateRenderContext(HWindowSurface surface)
{
    if (!surface)
        return nullptr;
    auto* context = new TRenderContext;
    context->context.setFormat(surface->Window().requestedFormat());
    if (!context->context.create()) {
        delete context;
        surface->Window().ShowBackgroundColour();
        return nullptr;
    }
    return context;
}

bool MakeCurrent(HWindowSurface surface, HRenderContext context)
{
    // A null on either side means release: the current context, if there is one, is let go, and
    // the call succeeds.
    if (!surface || !context) {
        if (QOpenGLContext* current = QOpenGLContext::currentContext())
            current->doneCurrent();
        return true;
    }
    if (context->context.makeCurrent(&surface->Window()))
        return true;
    // The context is not deleted here; it still has to go to DeleteRenderContext.
    surface->Window().ShowBackgroundColour();
    return false;
}

void DeleteRenderContext(HRenderContext context)
{
    if (context && QOpenGLContext::currentContext() == &context->context)
        context->context.doneCurrent();
    delete context;
}

void SwapBuffers(HWindowSurface surface)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // The context swapped is the calling thread's current one; an unexposed window is skipped.
    if (surface && current && surface->Window().isExposed())
        current->swapBuffers(&surface->Window());
}
