// The form in a web page: the canvas is its client area and fills the
// page, the page's title is its caption. Paints are asked for with the
// browser's animation frames, one at a time, so invalidations merge.
#include "platform/Application.h"
#include "platform/Description.h"
#include "platform/Form.h"
#include "platform/Properties.h"
#include "platform/Timer.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct TForm::Impl {
    explicit Impl(TForm& form) : form(form) {}

    void DeliverResizeIfChanged();
    void DeliverPaint();
    void FitCanvasToPage();
    bool CanDraw() const { return shown && !released && !Application->ShuttingDown(); }

    TForm& form;
    int clientWidth = 0, clientHeight = 0;
    std::optional<std::pair<int, int>> reportedClientSize;
    bool shown = false, paintPending = false, released = false;

    std::map<std::string, TNotifyEvent> handlers;
    std::map<std::string, TTimer**> componentFields;
    std::vector<std::unique_ptr<TTimer>> components;
    TNotifyEvent onCreate, onDestroy, onPaint, onResize;
};

namespace {

constexpr const char* Canvas = "#canvas";

using properties::FindHandler;
using properties::ReadProperties;
using properties::ToInteger;

EM_JS(bool, IsColour, (const char* value), { return CSS.supports('color', UTF8ToString(value)); });
EM_JS(void, SetCanvasBackground, (const char* value), {
    document.querySelector('#canvas').style.backgroundColor = UTF8ToString(value);
});

// The properties a description may give. The page decides the canvas's
// place and size (the whole page) and its icon (the one beside it), so the
// bounds are checked but not applied, and the icon only named.
using FormSetter = void (*)(TForm::Impl& form, const std::string& value);
const std::map<std::string, FormSetter> FormProperties = {
    {"Left", [](TForm::Impl&, const std::string& value) { ToInteger(value); }},
    {"Top", [](TForm::Impl&, const std::string& value) { ToInteger(value); }},
    {"Width", [](TForm::Impl&, const std::string& value) { ToInteger(value); }},
    {"Height", [](TForm::Impl&, const std::string& value) { ToInteger(value); }},
    {"Caption", [](TForm::Impl&, const std::string& value) { emscripten_set_window_title(value.c_str()); }},
    {"Color", [](TForm::Impl&, const std::string& value) {
         if (!IsColour(value.c_str()))
             throw EDescriptionError("Invalid property value");
         SetCanvasBackground(value.c_str());
     }},
    {"Icon", [](TForm::Impl&, const std::string& value) {
         if (value.empty())
             throw EDescriptionError("Invalid property value");
     }},
    {"OnCreate", [](TForm::Impl& form, const std::string& value) { form.onCreate = FindHandler(form.handlers, value); }},
    {"OnDestroy", [](TForm::Impl& form, const std::string& value) { form.onDestroy = FindHandler(form.handlers, value); }},
    {"OnPaint", [](TForm::Impl& form, const std::string& value) { form.onPaint = FindHandler(form.handlers, value); }},
    {"OnResize", [](TForm::Impl& form, const std::string& value) { form.onResize = FindHandler(form.handlers, value); }},
};

} // namespace

// The canvas's drawing buffer follows its size on the page in device
// pixels; the page stretches nothing itself.
void TForm::Impl::FitCanvasToPage()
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

void TForm::Impl::DeliverResizeIfChanged()
{
    const std::pair size{clientWidth, clientHeight};
    if (reportedClientSize == size)
        return;
    reportedClientSize = size;
    Application->Dispatch(onResize, &form, "OnResize");
}

void TForm::Impl::DeliverPaint()
{
    if (!CanDraw())
        return;
    FitCanvasToPage();
    DeliverResizeIfChanged(); // the first paint, or one after a resize
    if (CanDraw())
        Application->Dispatch(onPaint, &form, "OnPaint");
}

TForm::TForm(TObject*) : impl(std::make_unique<Impl>(*this)) {}

TForm::~TForm() = default;

int TForm::ClientWidth() const { return impl->clientWidth; }

int TForm::ClientHeight() const { return impl->clientHeight; }

void TForm::Invalidate()
{
    if (impl->paintPending)
        return;
    impl->paintPending = true;
    emscripten_request_animation_frame(
        [](double, void* data) -> EM_BOOL {
            // An invalidation by the resize handler this paint runs first is
            // answered by the paint itself.
            auto& form = *static_cast<Impl*>(data);
            form.DeliverPaint();
            form.paintPending = false;
            return EM_FALSE;
        },
        impl.get());
}

void TForm::PublishHandler(const std::string& name, TNotifyEvent handler)
{
    impl->handlers[name] = std::move(handler);
}

void TForm::Publish(const std::string& name, TTimer*& component)
{
    impl->componentFields[name] = &component;
}

// The descriptions are part of the page's program, at /res in its files.
void TForm::ReadDescription(const std::string& resourceName)
{
    std::string text;
    if (FILE* resource = std::fopen(("/res/" + resourceName).c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, resource)) > 0;)
            text.append(buffer, got);
        std::fclose(resource);
    } else {
        throw EDescriptionError("Resource " + resourceName + " not found");
    }
    const TDescribedObject description = ParseDescription(text);

    ReadProperties(description, FormProperties, [&](FormSetter set, const std::string& value) { set(*impl, value); });
    impl->FitCanvasToPage();

    properties::ReadComponents(description, impl->componentFields, impl->components, impl->handlers);
}

void TForm::DoCreate()
{
    Application->Dispatch(impl->onCreate, this, "OnCreate");
}

// Shown, the form follows the browser window's size: a resize of the page
// asks for a paint, which fits the canvas and reports the new size first.
void TForm::Show()
{
    impl->shown = true;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, impl.get(), EM_FALSE,
                                   [](int, const EmscriptenUiEvent*, void* data) -> EM_BOOL {
                                       static_cast<Impl*>(data)->form.Invalidate();
                                       return EM_FALSE;
                                   });
    impl->DeliverPaint();
}

void TForm::Release()
{
    if (impl->released)
        return;
    impl->released = true;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    Application->Dispatch(impl->onDestroy, this, "OnDestroy");
    impl->components.clear();
}
