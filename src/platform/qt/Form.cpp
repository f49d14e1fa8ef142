// The form's window on a Qt desktop.
#include "Contract.h"
#include "FormWindow.h"

#include "platform/Application.h"
#include "platform/Object.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QExposeEvent>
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

std::unique_ptr<TFormWindow> qt::CreateFormWindow(TForm& form) { return std::make_unique<TQtFormWindow>(form); }

TQtFormWindow::TQtFormWindow(TForm& form) : form(form)
{
    setSurfaceType(QSurface::OpenGLSurface);
}

bool TQtFormWindow::CanDraw() const
{
    return isExposed() && !(windowStates() & Qt::WindowMinimized);
}

int TQtFormWindow::ClientWidth() const { return qRound(width() * devicePixelRatio()); }

int TQtFormWindow::ClientHeight() const { return qRound(height() * devicePixelRatio()); }

void TQtFormWindow::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    if (!frameFitted)
        FitOuterFrame();
    PaintBackground();
    layer::ReportPaintDue(form);
}

void TQtFormWindow::resizeEvent(QResizeEvent*)
{
    PaintBackground();
    layer::ReportResized(form);
}

void TQtFormWindow::closeEvent(QCloseEvent* event)
{
    // Qt would destroy the platform window here; the window has to outlive
    // the destroy handler, so the application ends its loop instead.
    event->ignore();
    layer::ReportCloseAsked(form);
}

// Invalidating posts one low-priority paint request, as a platform paint
// message would be; it runs outside any timer, so paints go on while a
// handler's error box is open.
QEvent::Type TQtFormWindow::PaintRequest()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TQtFormWindow::Invalidate()
{
    if (paintPending)
        return;
    paintPending = true;
    QCoreApplication::postEvent(this, new QEvent(PaintRequest()), Qt::LowEventPriority);
}

bool TQtFormWindow::event(QEvent* event)
{
    if (event->type() == PaintRequest()) {
        paintPending = false;
        layer::ReportPaintDue(form);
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
// asks: Latin-1 where that suffices, compound text otherwise. The icon
// name, which task bars and icon boxes show, is the application's title,
// not the caption, in the old property and in the UTF-8 one.
void TQtFormWindow::WriteLegacyTitle()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    ::Display* display = x11->display();
    const auto window = static_cast<::Window>(winId());
    const auto write = [&](const std::string& utf8, auto setProperty) {
        char* list[] = {const_cast<char*>(utf8.c_str())};
        XTextProperty property{};
        // Xlib encodes for the current locale's character set, and loses
        // the ASCII parts of a text in some (KOI8-R): the C locale is exact.
        const std::string locale = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C");
        const int converted = Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property);
        std::setlocale(LC_CTYPE, locale.c_str());
        if (converted < Success)
            return;
        setProperty(display, window, &property);
        XFree(property.value);
    };
    write(title().toStdString(), XSetWMName);
    const std::string iconName = layer::ApplicationTitle();
    write(iconName, XSetWMIconName);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(iconName.data()), static_cast<int>(iconName.size()));
    XFlush(display);
}

// The description gives the outer frame's place and size; the window
// manager's frame is known only once the window is mapped, so the client
// area is placed and fitted then. Without a frame the client area is the
// whole of it. A start state the window manager chose (maximised, full
// screen, or a size of its own) is left as it is.
void TQtFormWindow::FitOuterFrame()
{
    frameFitted = true;
    const QMargins frame = frameMargins();
    const QSize outerSize(bounds.Width, bounds.Height);
    const bool managerChoseState = (windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || size() != outerSize;
    if (frame.isNull() || managerChoseState)
        return;
    setGeometry(bounds.Left + frame.left(), bounds.Top + frame.top(),
                std::max(outerSize.width() - frame.left() - frame.right(), 1),
                std::max(outerSize.height() - frame.top() - frame.bottom(), 1));
}

// Qt's Wayland context attaches the buffer it draws into only when it is
// made current on a window that is shown, while the program makes its
// context current once, before the window is shown. So on Wayland the
// context that is current on this window is bound to it again before every
// handler that draws. On X11 the binding never lapses and nothing is done.
void TQtFormWindow::BeforeDrawing()
{
    static const bool bindingLapses = QGuiApplication::platformName().startsWith("wayland");
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (bindingLapses && current && current->surface() == this)
        current->makeCurrent(this);
}

// Without GL the window becomes a plain raster window that shows the
// description's background colour, painted by Qt on every desktop. It is
// still hidden when this is decided, so it may be created anew.
void TQtFormWindow::ShowBackgroundColour()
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

void TQtFormWindow::PaintBackground()
{
    if (!backingStore || !isExposed())
        return;
    const QRect area(QPoint(), size());
    backingStore->resize(area.size());
    backingStore->beginPaint(area);
    QPainter painter(backingStore->paintDevice());
    painter.fillRect(area, backgroundColour);
    painter.end();
    backingStore->endPaint();
    backingStore->flush(area);
}

// ---- the description's values -------------------------------------------------

void TQtFormWindow::SetCaption(const std::string& caption) { setTitle(QString::fromStdString(caption)); }

void TQtFormWindow::SetColour(const std::string& value)
{
    if (value == "ButtonFace") {
        backgroundColour = QGuiApplication::palette().color(QPalette::Button);
        return;
    }
    const QColor colour(QString::fromStdString(value));
    if (!colour.isValid())
        throw InvalidPropertyValue();
    backgroundColour = colour;
}

void TQtFormWindow::SetIcon(const std::string& name)
{
    const QIcon icon(":/" + QString::fromStdString(name));
    if (icon.isNull())
        throw EDescriptionError("Icon " + name + " not found");
    setIcon(icon);
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(icon);
}

// A sizeable frame with system menu, minimise and maximise buttons, asked
// for by name: Wayland draws its own frame only for such hints. Until a
// window manager's frame is known the client area is the frame.
void TQtFormWindow::Create(const TBounds& outer)
{
    bounds = outer;
    setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
             Qt::WindowCloseButtonHint);
    setGeometry(QRect(bounds.Left, bounds.Top, bounds.Width, bounds.Height));
    create();
}
