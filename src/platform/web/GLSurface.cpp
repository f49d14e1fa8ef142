// The GL binding in a web page: the page's WebGL context on the canvas,
// drawn into with the layer's own GL 1.1 (GL11.js).
#include "platform/Form.h"
#include "platform/GLSurface.h"

extern "C" int GreetingStartGL();

struct TWindowSurface {
    TForm& form;
};

struct TRenderContext {};

HWindowSurface GetWindowSurface(TForm& form)
{
    return new TWindowSurface{form};
}

void ReleaseWindowSurface(TForm&, HWindowSurface surface)
{
    delete surface;
}

// The page makes its one context: double-buffered, RGBA, with a
// depth buffer.
void SetSurfaceFormat(HWindowSurface, const TSurfaceFormat&) {}

// Without WebGL there is no context: the GL calls have no effect, and the
// canvas shows the form's background colour.
HRenderContext CreateRenderContext(HWindowSurface surface)
{
    if (!surface || !GreetingStartGL())
        return nullptr;
    static TRenderContext pageContext;
    return &pageContext;
}

bool MakeCurrent(HWindowSurface, HRenderContext)
{
    return true; // the page has one context, always current
}

void DeleteRenderContext(HRenderContext) {}

// The browser presents the canvas when the frame's callback returns.
void SwapBuffers(HWindowSurface) {}
