// The loop and the error box on a Qt desktop.
#include "platform/Application.h"

#include "Contract.h"
#include "DisplayCheck.h"
#include "FormWindow.h"
#include "platform/ApplicationTitle.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <cstdlib>

namespace {


// Exceptions that leave any event are caught here, at the loop's boundary.
class TQtApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            layer::ReportException();
        }
        return false;
    }
};

// The standard error box: error icon, one OK button, selectable text, and
// Ctrl+C copies the whole message as people expect of an error box.
class TErrorBox : public QMessageBox {
public:
    TErrorBox(const std::string& caption, const std::string& message)
        : QMessageBox(QMessageBox::Critical, QString::fromStdString(caption), Wrappable(QString::fromStdString(message)),
                      QMessageBox::Ok),
          message(QString::fromStdString(message))
    {
        setWindowModality(Qt::ApplicationModal);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(message);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    // A word too long for a line of the box (a path, or one long folder
    // name in it) may break anywhere instead of being cut at the box's
    // edge: a zero-width space follows each of its characters.
    static QString Wrappable(const QString& text)
    {
        static const QRegularExpression longWord("\\S{40,}");
        QString result;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& word : longWord.globalMatch(text)) {
            result += text.mid(done, word.capturedStart() - done);
            for (const QChar c : word.capturedView()) {
                result += c;
                if (!c.isHighSurrogate())
                    result += QChar(0x200B);
            }
            done = word.capturedEnd();
        }
        return result + text.mid(done);
    }

    QString message; // as it is, for the clipboard
};

// Another client may destroy the program's windows (xdotool windowclose, a
// session tearing down). The main window's end counts as a close; an error
// box's as dismissing it.
class TDestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit TDestroyWatch(std::function<void(WId)> onOtherWindowGone) : onOtherWindowGone(std::move(onOtherWindowGone))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const WId window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->internalWinId() == window) {
                box->done(QMessageBox::Ok);
                return false;
            }
        onOtherWindowGone(window);
        return false;
    }

private:
    std::function<void(WId)> onOtherWindowGone;
};

// Qt ends the process with a core dump when its platform cannot start; say
// why in one line and end with exit code 1 instead.
std::string programName;
QtMessageHandler defaultMessageHandler = nullptr;

void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (defaultMessageHandler)
            defaultMessageHandler(type, context, message);
        return;
    }
    const QString firstLine = message.section('\n', 0, 0);
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), firstLine.toLocal8Bit().constData());
    std::fflush(stderr);
    _exit(1);
}

// Mesa keeps compiled shaders in a cache under ~/.cache, written through a
// mapped file from a thread of its own: on a full disk that ends the process
// with SIGBUS. The cache saves a start about a third of its time, so it stays
// on where its disk has room, and is turned off where it has not (or where
// that cannot be told), unless the user has set it either way.
void TurnMesaCacheOffOnAFullDisk()
{
    if (std::getenv("MESA_SHADER_CACHE_DISABLE") || std::getenv("MESA_GLSL_CACHE_DISABLE"))
        return;
    constexpr unsigned long long RoomNeeded = 64ull << 20;
    std::string folder;
    if (const char* dir = std::getenv("MESA_SHADER_CACHE_DIR"); dir && *dir)
        folder = dir;
    else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        folder = cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.cache";
    // The nearest folder that exists is on the disk the cache would go to.
    struct statvfs disk {};
    while (!folder.empty() && statvfs(folder.c_str(), &disk) != 0)
        folder = folder.substr(0, folder.find_last_of('/'));
    const bool room = !folder.empty() && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= RoomNeeded;
    if (!room)
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

// Plain pointers, not owners with destructors: Qt may end the process with
// exit() from inside the loop (its X11 connection broken), and the loop's
// application must not be deleted under it then.
TQtApplication* application = nullptr;
TDestroyWatch* destroyWatch = nullptr;

// The program's file as the system names it (what Qt's applicationFilePath
// reads on Linux), whatever name it was started by.
std::string ExecutablePath(const char* argv0)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        return std::string(path, static_cast<std::size_t>(length));
    return argv0 ? argv0 : "greeting";
}

} // namespace

namespace qt {

std::string StartProblem()
{
    TurnMesaCacheOffOnAFullDisk();
    return DisplayProblem();
}

std::string StartPlatform(int& argc, char** argv)
{
    const std::string path = ExecutablePath(argc > 0 ? argv[0] : nullptr);
    programName = FileNameOf(path);
    defaultMessageHandler = qInstallMessageHandler(MessageHandler);
    application = new TQtApplication(argc, argv);
    destroyWatch = new TDestroyWatch([](WId window) {
        TForm* form = layer::MainForm();
        if (!form)
            return;
        const TQtFormWindow& shown = layer::WindowOf<TQtFormWindow>(*form);
        if (shown.handle() && shown.winId() == window)
            layer::ReportCloseAsked(*form);
    });
    application->installNativeEventFilter(destroyWatch);
    // The name the desktop knows the program by (WM_CLASS on X11).
    const QString title = QString::fromStdString(ApplicationTitleFromPath(path));
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(title);
    return path;
}

void RunLoop() { QApplication::exec(); }

void QuitLoop() { QCoreApplication::quit(); }

// Qt's Wayland client (6.4) can deadlock as it disconnects: its event
// thread waits in wl_display_read_events for a read that no thread will
// finish, and the application object's end waits for that thread (seen
// after the error box, about once in ten on a busy machine). All the
// program had to do is done by then, so a teardown that has not ended
// within a few seconds ends the process, with the program's exit code.
void StopPlatform(int exitCode)
{
    delete destroyWatch;
    destroyWatch = nullptr;
    std::thread([exitCode] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }).detach();
    delete application;
    application = nullptr;
}

void ShowErrorBox(const std::string& caption, const std::string& text)
{
    if (!qApp) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
        return;
    }
    TErrorBox box(caption, text);
    box.exec();
}

} // namespace qt
