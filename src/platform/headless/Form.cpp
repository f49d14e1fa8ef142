// The form's window with no screen: its client area is the size the
// driver gives it, and what it shows is the frames presented.
#include "Contract.h"
#include "FormWindow.h"

#include "platform/Object.h"

std::unique_ptr<TFormWindow> headless::CreateFormWindow(TForm& form)
{
    return std::make_unique<headless::THeadlessFormWindow>(form);
}

namespace headless {

void THeadlessFormWindow::SetColour(const std::string& colour)
{
    if (colour.empty())
        throw InvalidPropertyValue();
}

void THeadlessFormWindow::SetIcon(const std::string& resourceName)
{
    if (resourceName.empty())
        throw InvalidPropertyValue();
}

// There is no frame: the client area is the outer size, unless the driver
// gave one.
void THeadlessFormWindow::Create(const TBounds& bounds)
{
    const auto size = Current().start.ClientSize.value_or(std::pair{bounds.Width, bounds.Height});
    width = size.first;
    height = size.second;
    PublishState();
}

void THeadlessFormWindow::Show()
{
    shown = true;
    paintPending = true;
    PublishState();
}

void THeadlessFormWindow::Hide()
{
    shown = false;
    PublishState();
}

void THeadlessFormWindow::Resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    PublishState();
    layer::ReportResized(form);
    paintPending = true;
}

void THeadlessFormWindow::Minimise()
{
    minimised = true;
    PublishState();
}

void THeadlessFormWindow::Restore()
{
    if (!minimised)
        return;
    minimised = false;
    paintPending = true;
    PublishState();
}

void THeadlessFormWindow::PaintIfDue()
{
    if (!paintPending || !CanDraw())
        return;
    paintPending = false;
    layer::ReportPaintDue(form);
}

void THeadlessFormWindow::PublishState()
{
    Publish([this](TSession::Shared& state) {
        state.shown = CanDraw();
        state.clientSize = {width, height};
    });
}

} // namespace headless
