#include "FormWindow.h"

#include "platform/Application.h"
#include "platform/Description.h"
#include "platform/Properties.h"
#include "platform/Timer.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QOpenGLContext>
#include <QPainter>
#include <QPalette>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>

// ---- the Qt window ------------------------------------------------------

TFormWindow::TFormWindow(TForm& form) : form(form)
{
    setSurfaceType(QSurface::OpenGLSurface);
}

bool TFormWindow::CanDraw() const
{
    return !Application->ShuttingDown() && isExposed() && !(windowStates() & Qt::WindowMinimized);
}

void TFormWindow::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    if (!frameFitted)
        FitOuterFrame();
    PaintBackground();
    DeliverPaint();
}

void TFormWindow::resizeEvent(QResizeEvent*)
{
    PaintBackground();
    if (CanDraw())
        DeliverResizeIfChanged();
}

void TFormWindow::closeEvent(QCloseEvent* event)
{
    // Qt would destroy the platform window here; the window has to outlive
    // the destroy handler, so the application ends its loop instead.
    event->ignore();
    Application->Terminate();
}

// Invalidating posts one low-priority paint request, as a platform paint
// message would be; it runs outside any timer, so paints go on while a
// handler's error box is open.
QEvent::Type TFormWindow::PaintRequest()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TFormWindow::Invalidate()
{
    if (paintPending)
        return;
    paintPending = true;
    QCoreApplication::postEvent(this, new QEvent(PaintRequest()), Qt::LowEventPriority);
}

bool TFormWindow::event(QEvent* event)
{
    if (event->type() == PaintRequest()) {
        paintPending = false;
        DeliverPaint();
        return true;
    }
    const bool handled = QWindow::event(event);
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        WriteLegacyTitle();
    return handled;
}

// Qt writes the old WM_NAME property as Latin-1 of the title's UTF-8 bytes
// (in the C locale) or as compound text of the wrong characters, so window
// managers and tools that read it see mojibake. Xlib writes it as ICCCM
// asks: Latin-1 where that suffices, compound text otherwise.
void TFormWindow::WriteLegacyTitle()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    QByteArray title = this->title().toUtf8();
    char* list[] = {title.data()};
    XTextProperty property{};
    // Xlib encodes for the current locale's character set, and loses the
    // ASCII parts of the title in some (KOI8-R): the C locale is exact.
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    const int converted = Xutf8TextListToTextProperty(x11->display(), list, 1, XStdICCTextStyle, &property);
    std::setlocale(LC_CTYPE, locale.c_str());
    if (converted < Success)
        return;
    XSetWMName(x11->display(), static_cast<::Window>(winId()), &property);
    XFlush(x11->display());
    XFree(property.value);
}

// The description gives the outer frame's place and size; the window
// manager's frame is known only once the window is mapped, so the client
// area is placed and fitted then. Without a frame the client area is the
// whole of it. A start state the window manager chose (maximised, full
// screen, or a size of its own) is left as it is.
void TFormWindow::FitOuterFrame()
{
    frameFitted = true;
    const QMargins frame = frameMargins();
    const QSize outerSize = form.Internals().outerSize;
    const bool managerChoseState = (windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || size() != outerSize;
    if (frame.isNull() || managerChoseState)
        return;
    const QPoint outerPosition = form.Internals().framePosition;
    setGeometry(outerPosition.x() + frame.left(), outerPosition.y() + frame.top(),
                std::max(outerSize.width() - frame.left() - frame.right(), 1),
                std::max(outerSize.height() - frame.top() - frame.bottom(), 1));
}

// Qt's Wayland context attaches the buffer it draws into only when it is
// made current on a window that is shown, while the program makes its
// context current once, before the window is shown. So on Wayland the
// context that is current on this window is bound to it again before every
// handler that draws. On X11 the binding never lapses and nothing is done.
void TFormWindow::BindCurrentContext()
{
    static const bool bindingLapses = QGuiApplication::platformName().startsWith("wayland");
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (bindingLapses && current && current->surface() == this)
        current->makeCurrent(this);
}

void TFormWindow::DeliverResizeIfChanged()
{
    const QSize clientSize(form.ClientWidth(), form.ClientHeight());
    if (form.Internals().reportedClientSize == clientSize)
        return;
    form.Internals().reportedClientSize = clientSize;
    BindCurrentContext();
    Application->Dispatch(form.Internals().onResize, &form, "OnResize");
}

void TFormWindow::DeliverPaint()
{
    if (!CanDraw())
        return;
    DeliverResizeIfChanged(); // the first paint, or one after a hidden resize
    if (!CanDraw())
        return;
    BindCurrentContext();
    Application->Dispatch(form.Internals().onPaint, &form, "OnPaint");
}

// Without GL the window becomes a plain raster window that shows the
// description's background colour, painted by Qt on every desktop. It is
// still hidden when this is decided, so it may be created anew.
void TFormWindow::ShowBackgroundColour()
{
    if (backingStore)
        return;
    if (surfaceType() != QSurface::RasterSurface) {
        const bool existed = handle() != nullptr;
        destroy();
        setSurfaceType(QSurface::RasterSurface);
        if (existed)
            create();
    }
    backingStore = std::make_unique<QBackingStore>(this);
}

void TFormWindow::PaintBackground()
{
    if (!backingStore || !isExposed())
        return;
    const QRect area(QPoint(), size());
    backingStore->resize(area.size());
    backingStore->beginPaint(area);
    QPainter painter(backingStore->paintDevice());
    painter.fillRect(area, form.Internals().backgroundColour);
    painter.end();
    backingStore->endPaint();
    backingStore->flush(area);
}

// ---- the form -------------------------------------------------------------

TForm::TForm(TObject*) : impl(std::make_unique<Impl>(*this)) {}

TForm::~TForm() = default;

int TForm::ClientWidth() const
{
    return qRound(impl->window.width() * impl->window.devicePixelRatio());
}

int TForm::ClientHeight() const
{
    return qRound(impl->window.height() * impl->window.devicePixelRatio());
}

void TForm::Invalidate() { impl->window.Invalidate(); }

void TForm::PublishHandler(const std::string& name, TNotifyEvent handler)
{
    impl->handlers[name] = std::move(handler);
}

void TForm::Publish(const std::string& name, TTimer*& component)
{
    impl->componentFields[name] = &component;
}

namespace {

using properties::FindHandler;
using properties::ReadProperties;
using properties::ToInteger;

QColor ToColour(const std::string& value)
{
    if (value == "ButtonFace")
        return QGuiApplication::palette().color(QPalette::Button);
    const QColor colour(QString::fromStdString(value));
    if (!colour.isValid())
        throw EDescriptionError("Invalid property value");
    return colour;
}

void SetIcon(QWindow& window, const std::string& name)
{
    const QIcon icon(":/" + QString::fromStdString(name));
    if (icon.isNull())
        throw EDescriptionError("Icon " + name + " not found");
    window.setIcon(icon);
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(icon);
}

// The properties a description may give, by name: the form's, and those
// of its components (timers).
using FormSetter = void (*)(TForm::Impl& form, const std::string& value);
const std::map<std::string, FormSetter> FormProperties = {
    {"Left", [](TForm::Impl& form, const std::string& value) { form.framePosition.setX(ToInteger(value)); }},
    {"Top", [](TForm::Impl& form, const std::string& value) { form.framePosition.setY(ToInteger(value)); }},
    {"Width", [](TForm::Impl& form, const std::string& value) { form.outerSize.setWidth(ToInteger(value)); }},
    {"Height", [](TForm::Impl& form, const std::string& value) { form.outerSize.setHeight(ToInteger(value)); }},
    {"Caption", [](TForm::Impl& form, const std::string& value) { form.window.setTitle(QString::fromStdString(value)); }},
    {"Color", [](TForm::Impl& form, const std::string& value) { form.backgroundColour = ToColour(value); }},
    {"Icon", [](TForm::Impl& form, const std::string& value) { SetIcon(form.window, value); }},
    {"OnCreate", [](TForm::Impl& form, const std::string& value) { form.onCreate = FindHandler(form.handlers, value); }},
    {"OnDestroy", [](TForm::Impl& form, const std::string& value) { form.onDestroy = FindHandler(form.handlers, value); }},
    {"OnPaint", [](TForm::Impl& form, const std::string& value) { form.onPaint = FindHandler(form.handlers, value); }},
    {"OnResize", [](TForm::Impl& form, const std::string& value) { form.onResize = FindHandler(form.handlers, value); }},
};

} // namespace

void TForm::ReadDescription(const std::string& resourceName)
{
    QFile resource(":/" + QString::fromStdString(resourceName));
    if (!resource.open(QIODevice::ReadOnly))
        throw EDescriptionError("Resource " + resourceName + " not found");
    const QByteArray text = resource.readAll();
    const TDescribedObject description = ParseDescription(std::string_view(text.constData(), text.size()));

    ReadProperties(description, FormProperties, [&](FormSetter set, const std::string& value) { set(*impl, value); });

    // A sizeable frame with system menu, minimise and maximise buttons,
    // asked for by name: Wayland draws its own frame only for such hints.
    QWindow& window = impl->window;
    window.setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                    Qt::WindowCloseButtonHint);
    // Until a window manager's frame is known the client area is the frame.
    window.setGeometry(QRect(impl->framePosition, impl->outerSize));
    window.create();

    properties::ReadComponents(description, impl->componentFields, impl->components, impl->handlers);
}

void TForm::DoCreate()
{
    Application->Dispatch(impl->onCreate, this, "OnCreate");
}

void TForm::Show()
{
    impl->window.show();
}

void TForm::Release()
{
    if (impl->released)
        return;
    impl->released = true;
    impl->window.hide();
    Application->Dispatch(impl->onDestroy, this, "OnDestroy");
    impl->window.destroy();
    impl->components.clear();
}
