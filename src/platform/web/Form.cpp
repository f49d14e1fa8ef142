// The form in a web page: the canvas is its client area and fills the
// page, the page's title is its caption. Paints are asked for with the
// browser's animation frames, one at a time, so invalidations merge.
#include "Contract.h"
#include "platform/Object.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace {

constexpr const char* Canvas = "#canvas";

EM_JS(bool, IsColour, (const char* value), { return CSS.supports('color', UTF8ToString(value)); });
// The page's icon. The page names it from its first moment, as the same
// description does (shell.html), so this changes nothing there; it is set
// after the first frame, once the browser has taken that frame (a task
// after the next animation frame), so that a page without it asks for it
// only then.
EM_JS(void, SetPageIcon, (const char* file), {
    const href = UTF8ToString(file);
    requestAnimationFrame(() => setTimeout(() => {
        // A page that holds its icon itself (a greeting saved as one file) keeps it.
        if (document.querySelector('link[rel=icon][href^="data:"]'))
            return;
        const link = document.querySelector('link[rel=icon]') || document.head.appendChild(document.createElement('link'));
        link.rel = 'icon';
        link.type = 'image/png';
        link.href = href;
    }));
});

// The page's title and the canvas's name are the caption: the canvas is
// the window's picture to assistive technology. (Emscripten's own title
// call would bring its whole browser runtime into the page's script.)
// A page whose maker gave it a caption of its own (the maker page's pages:
// <meta name="greeting-caption">) keeps that one.
EM_JS(void, SetPageCaption, (const char* caption), {
    const own = document.querySelector('meta[name="greeting-caption"]');
    const text = own ? own.content : UTF8ToString(caption);
    document.title = text;
    document.querySelector('#canvas').setAttribute('aria-label', text);
});

// The page keeps the canvas hidden until its first frame is drawn
// (shell.html); this one is on the screen with it.
EM_JS(void, ShowCanvas, (), { document.querySelector('#canvas').style.visibility = 'visible'; });

EM_JS(void, SetCanvasBackground, (const char* value), {
    document.querySelector('#canvas').style.backgroundColor = UTF8ToString(value);
});

// The page decides the canvas's place and size (the whole page): the bounds
// are not applied. The icon is the PNG of its name beside the page.
class TWebFormWindow final : public TFormWindow {
public:
    explicit TWebFormWindow(TForm& form) : form(form) {}

    void SetCaption(const std::string& caption) override
    {
        SetPageCaption(caption.c_str());
    }
    void SetColour(const std::string& colour) override
    {
        if (!IsColour(colour.c_str()))
            throw InvalidPropertyValue();
        SetCanvasBackground(colour.c_str());
    }
    void SetIcon(const std::string& resourceName) override
    {
        if (resourceName.empty())
            throw InvalidPropertyValue();
        icon = resourceName + ".png";
    }
    void Create(const TBounds&) override { FitCanvasToPage(); }

    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }
    bool CanDraw() const override { return shown; }

    void Invalidate() override
    {
        if (paintPending)
            return;
        paintPending = true;
        emscripten_request_animation_frame(
            [](double, void* data) -> EM_BOOL {
                // An invalidation by the resize handler this paint runs first
                // is answered by the paint itself.
                auto& window = *static_cast<TWebFormWindow*>(data);
                window.Paint();
                window.paintPending = false;
                return EM_FALSE;
            },
            this);
    }

    // Shown, the form follows the browser window's size: a resize of the
    // page asks for a paint, which fits the canvas and reports the new size
    // first.
    void Show() override
    {
        shown = true;
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                       [](int, const EmscriptenUiEvent*, void* data) -> EM_BOOL {
                                           static_cast<TWebFormWindow*>(data)->Invalidate();
                                           return EM_FALSE;
                                       });
        // A context the browser gives back (GL11.js has made it as it was)
        // is drawn into at once, not at the next tick.
        emscripten_set_webglcontextrestored_callback(Canvas, this, EM_FALSE,
                                                     [](int, const void*, void* data) -> EM_BOOL {
                                                         static_cast<TWebFormWindow*>(data)->Invalidate();
                                                         return EM_FALSE;
                                                     });
        // The first paint delivers the first resize, whose handler asks for
        // a paint: this paint is that one, not a second in the same frame
        // before the browser shows either.
        paintPending = true;
        Paint();
        paintPending = false;
        SetPageIcon(icon.c_str());
    }
    void Hide() override
    {
        shown = false;
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
        emscripten_set_webglcontextrestored_callback(Canvas, nullptr, EM_FALSE, nullptr);
    }
    void Destroy() override {}

private:
    void Paint()
    {
        FitCanvasToPage();
        layer::ReportPaintDue(form);
        if (!drawnInto) {
            drawnInto = true;
            ShowCanvas();
        }
    }

    // The canvas's drawing buffer follows its size on the page in device
    // pixels; the page stretches nothing itself.
    void FitCanvasToPage()
    {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(Canvas, &cssWidth, &cssHeight);
        const double ratio = emscripten_get_device_pixel_ratio();
        clientWidth = static_cast<int>(std::lround(cssWidth * ratio));
        clientHeight = static_cast<int>(std::lround(cssHeight * ratio));
        int bufferWidth = 0, bufferHeight = 0;
        emscripten_get_canvas_element_size(Canvas, &bufferWidth, &bufferHeight);
        if (bufferWidth != clientWidth || bufferHeight != clientHeight)
            emscripten_set_canvas_element_size(Canvas, clientWidth, clientHeight);
    }

    TForm& form;
    std::string icon;
    int clientWidth = 0, clientHeight = 0;
    bool shown = false, paintPending = false, drawnInto = false;
};

} // namespace

std::unique_ptr<TFormWindow> web::CreateFormWindow(TForm& form) { return std::make_unique<TWebFormWindow>(form); }
