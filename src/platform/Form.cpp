// The form, the same in every window layer: reading its description,
// binding its handlers by name, and the order of its events. The platform
// window itself is the layer's (TFormWindow).
#include "Form.h"

#include "Application.h"
#include "ByName.h"
#include "Description.h"
#include "Layer.h"
#include "Properties.h"

#include <optional>
#include <utility>
#include <vector>

struct TForm::Impl {
    explicit Impl(TForm& form);

    bool CanDraw() const;
    void DeliverResizeIfChanged();

    TForm& form;
    std::unique_ptr<TFormWindow> window;
    TBounds bounds;
    // Empty until the first OnResize is dispatched, so the first report while the form can draw is
    // delivered whatever the size.
    std::optional<std::pair<int, int>> reportedClientSize;

    properties::Handlers handlers;
    // Holds the addresses of the form's own timer pointers, not their values, so those fields must
    // stay in place while the table is used.
    TByName<TTimer**> componentFields;
    std::vector<std::unique_ptr<TTimer>> components;
    TNotifyEvent onCreate, onDestroy, onPaint, onResize;
    bool released = false;
};

// TForm names this struct a friend, which lets the free functions in namespace layer reach the
// private impl.
struct TFormAccess {
    static TForm::Impl& Of(TForm& form) { return *form.impl; }
};

// Runs inside TForm's constructor, before impl is set and before the derived class is built;
// CreateFormWindow may keep the reference but must not call the form's methods yet.
TForm::Impl::Impl(TForm& form) : form(form), window(layer::Platform.CreateFormWindow(form)) {}

TForm::TForm(TObject*) : impl(std::make_unique<Impl>(*this)) {}

// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it. It does not
// dispatch OnDestroy; that is Release's work.
TForm::~TForm() = default;

int TForm::ClientWidth() const { return impl->window->ClientWidth(); }

int TForm::ClientHeight() const { return impl->window->ClientHeight(); }

void TForm::Invalidate() { impl->window->Invalidate(); }

// A name published twice keeps the later handler.
void TForm::PublishHandler(const std::string& name, TNotifyEvent handler)
{
    impl->handlers.Set(name, std::move(handler));
}

void TForm::Publish(const std::string& name, TTimer*& component)
{
    impl->componentFields.Set(name, &component);
}

namespace {

using properties::FindHandler;
using properties::ToInteger;

// The properties a description may give a form, by name.
using FormSetter = void (*)(TForm::Impl& form, const std::string& value);
// Each setter acts as soon as its property is read. The event setters look their handler up in the
// table at that moment, so a form must publish its handlers before it calls ReadDescription.
constexpr std::pair<std::string_view, FormSetter> FormProperties[] = {
    {"Left", [](TForm::Impl& form, const std::string& value) { form.bounds.Left = ToInteger(value); }},
    {"Top", [](TForm::Impl& form, const std::string& value) { form.bounds.Top = ToInteger(value); }},
    {"Width", [](TForm::Impl& form, const std::string& value) { form.bounds.Width = ToInteger(value); }},
    {"Height", [](TForm::Impl& form, const std::string& value) { form.bounds.Height = ToInteger(value); }},
    {"Caption", [](TForm::Impl& form, const std::string& value) { form.window->SetCaption(value); }},
    {"Color", [](TForm::Impl& form, const std::string& value) { form.window->SetColour(value); }},
    {"Icon", [](TForm::Impl& form, const std::string& value) { form.window->SetIcon(value); }},
    {"OnCreate", [](TForm::Impl& form, const std::string& value) { form.onCreate = FindHandler(form.handlers, value); }},
    {"OnDestroy", [](TForm::Impl& form, const std::string& value) { form.onDestroy = FindHandler(form.handlers, value); }},
    {"OnPaint", [](TForm::Impl& form, const std::string& value) { form.onPaint = FindHandler(form.handlers, value); }},
    {"OnResize", [](TForm::Impl& form, const std::string& value) { form.onResize = FindHandler(form.handlers, value); }},
};

} // namespace

void TForm::ReadDescription(const std::string& resourceName)
{
    const std::optional<std::string> text = layer::Platform.ReadResource(resourceName);
    if (!text)
        throw EDescriptionError("Resource " + resourceName + " not found");
    const TDescribedObject description = ParseDescription(*text);
    // Properties come before Create, because they fill the bounds it is given and set the window's
    // caption, colour and icon.
    properties::ReadProperties(description, FormProperties,
                               [&](FormSetter set, const std::string& value) { set(*impl, value); });
    impl->window->Create(impl->bounds);
    properties::ReadComponents(description, impl->componentFields, impl->components, impl->handlers);
}

// CreateForm calls this after the form is in the application's list and the caller's reference is
// set, so the handler can use both. An exception from the handler ends in the error box and does
// not undo the creation.
void TForm::DoCreate()
{
    Application->Dispatch(impl->onCreate, this, "OnCreate");
}

void TForm::Release()
{
    if (impl->released)
        return;
    // Set before any handler runs, so CanDraw turns false at once and a Release from within
    // OnDestroy returns immediately.
    impl->released = true;
    impl->window->Hide();
    // OnDestroy runs between Hide and Destroy: the user no longer sees the window, but the handler
    // can still use it and the components, for example to give back what it took from them.
    Application->Dispatch(impl->onDestroy, this, "OnDestroy");
    impl->window->Destroy();
    impl->components.clear();
}

// ---- the order of events ----------------------------------------------------

bool TForm::Impl::CanDraw() const
{
    return !released && !Application->ShuttingDown() && window->CanDraw();
}

void TForm::Impl::DeliverResizeIfChanged()
{
    const std::pair clientSize{window->ClientWidth(), window->ClientHeight()};
    // A repeated size is dropped: after 300 by 200 has been reported, another 300 by 200 does
    // nothing, while 400 by 200 dispatches OnResize.
    if (reportedClientSize == clientSize)
        return;
    // Recorded before the dispatch, so a report of the same size arriving while the handler runs
    // does not dispatch it again.
    reportedClientSize = clientSize;
    window->BeforeDrawing();
    Application->Dispatch(onResize, &form, "OnResize");
}

// ---- what the layers report ------------------------------------------------

namespace layer {

TFormWindow& WindowOf(TForm& form) { return *TFormAccess::Of(form).window; }

void ReportResized(TForm& form)
{
    TForm::Impl& state = TFormAccess::Of(form);
    // A resize that comes while the form cannot draw is not recorded, so the next paint finds the
    // size changed and delivers it then.
    if (state.CanDraw())
        state.DeliverResizeIfChanged();
}

void ReportPaintDue(TForm& form)
{
    TForm::Impl& state = TFormAccess::Of(form);
    if (!state.CanDraw())
        return;
    state.DeliverResizeIfChanged();
    // Asked again because the OnResize handler may have hidden or released the form, or the
    // application may have begun shutting down.
    if (!state.CanDraw())
        return;
    state.window->BeforeDrawing();
    Application->Dispatch(state.onPaint, &form, "OnPaint");
}

// The window outlives its destroy handler: closing the main form ends the
// loop, and the application's end destroys it.
void ReportCloseAsked(TForm& form)
{
    // Closing another form only hides it; the application still owns it and releases it in
    // FreeForms.
    if (MainForm() == &form)
        Application->Terminate();
    else
        WindowOf(form).Hide();
}

} // namespace layer
