// The form in a web page: the canvas is its client area and fills the
// page, the page's title is its caption. Paints are asked for with the
// browser's animation frames, one at a time, so invalidations merge.
#include "Contract.h"
#include "platform/Object.h"

#include <emscripten/html5.h>

#include <cmath>

// The page's side of these (Form.js).
extern "C" {
bool GreetingIsColour(const char* value);
void GreetingSetPageIcon(const char* file);
void GreetingSetPageCaption(const char* caption);
void GreetingShowCanvas();
void GreetingSetCanvasBackground(const char* value);
}

namespace {

constexpr const char* Canvas = "#canvas";

// The page decides the canvas's place and size (the whole page): the bounds
// are not applied. The icon is the PNG of its name beside the page.
class TWebFormWindow final : public TFormWindow {
public:
    explicit TWebFormWindow(TForm& form) : form(form) {}

    void SetCaption(const std::string& caption) override
    {
        GreetingSetPageCaption(caption.c_str());
    }
    void SetColour(const std::string& colour) override
    {
        if (!GreetingIsColour(colour.c_str()))
            throw InvalidPropertyValue();
        GreetingSetCanvasBackground(colour.c_str());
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
        GreetingSetPageIcon(icon.c_str());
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
            GreetingShowCanvas();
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
