// The Windows edition (build-windows/, 64-bit) under Wine on a private Xvfb,
// Wine drawing the windows' frames as Windows does, so that the X windows
// stand where Windows puts its windows. The tests look at the screen as the
// other window tests do, and at the windows through Windows' own calls
// (window-tool.exe). The greeting is started by window-tool, whose exit code
// is the one Windows gives the greeting.
#include "cube_pictures.h"
#include "greeting_run.h"
#include "locales.h"
#include "run_checks.h"
#include "screen_checks.h"
#include "shared_behaviours.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

std::string WindowsBuild()
{
    const char* folder = std::getenv("GREETING_WINDOWS_DIR");
    return folder ? folder : "";
}

std::string InWindowsBuild(const std::string& name) { return WindowsBuild() + "/" + name; }

// No window manager: Wine draws the frames itself.
const Display& Screen()
{
    static const Display display(false);
    return display;
}

Wine& TheWine()
{
    Screen(); // first, so that it outlives Wine's programs
    return Wine::Shared();
}

// A window as Windows' own calls see it.
struct WindowsWindow {
    std::string handle, className, owner;
    bool visible = false, iconic = false, zoomed = false, enabled = false, appWindow = false;
    Rect frame, client;
    std::string title, children;
};

Rect ParseRect(const std::string& text)
{
    Rect rect;
    std::istringstream(text) >> rect.x >> rect.y >> rect.width >> rect.height;
    return rect;
}

// What window-tool lists, for a failure's message.
std::string WindowList()
{
    return TheWine().Run(Screen(), Wine::Command(InWindowsBuild("tests/window-tool.exe"), {"windows"})).output;
}

std::vector<WindowsWindow> TopLevelWindows()
{
    std::vector<WindowsWindow> windows;
    std::istringstream lines(WindowList());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 11)
            continue;
        fields.resize(12);
        windows.push_back({fields[0], fields[1], fields[2], fields[3] == "1", fields[4] == "1", fields[5] == "1",
                           fields[6] == "1", fields[7] == "1", ParseRect(fields[8]), ParseRect(fields[9]), fields[10],
                           fields[11]});
    }
    return windows;
}

// The first top-level window of that class (and title, when given) once
// `ready` holds for it.
template <class Ready>
std::optional<WindowsWindow> WaitForWindowsWindow(const std::string& className, Ready ready, Duration timeout = 15s)
{
    std::optional<WindowsWindow> found;
    Eventually([&] {
        for (const WindowsWindow& window : TopLevelWindows())
            if (window.className == className && ready(window)) {
                found = window;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

// The texts of a window's child windows (a message box's text, its
// button's), each whole.
std::vector<std::string> ChildTexts(const WindowsWindow& window)
{
    std::vector<std::string> texts;
    std::istringstream parts(window.children);
    for (std::string text; std::getline(parts, text, '|');)
        texts.push_back(text);
    return texts;
}

bool HasText(const WindowsWindow& window, const std::string& text)
{
    const std::vector<std::string> texts = ChildTexts(window);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::optional<WindowsWindow> WaitForForm(bool visible = true, Duration timeout = 15s)
{
    return WaitForWindowsWindow(
        "TGreetingForm", [&](const WindowsWindow& form) { return form.visible == visible; }, timeout);
}

// A message box with its text and its button: Windows makes the box's
// children one after another, so a box seen early may have only some.
std::optional<WindowsWindow> WaitForBox(const std::string& title, Duration timeout = 15s)
{
    return WaitForWindowsWindow(
        "#32770",
        [&](const WindowsWindow& box) {
            const std::vector<std::string> texts = ChildTexts(box);
            const bool hasMessage = std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
                return !text.empty() && text != "OK";
            });
            return box.visible && box.title == title && HasText(box, "OK") && hasMessage;
        },
        timeout);
}

std::optional<WindowsWindow> ApplicationWindow()
{
    return WaitForWindowsWindow("TApplication", [](const WindowsWindow&) { return true; });
}

void Post(const WindowsWindow& window, const std::string& what)
{
    TheWine().Run(Screen(), Wine::Command(InWindowsBuild("tests/window-tool.exe"), {"post", window.handle, what}));
}

// Return pressed in the message box, as a user dismisses it.
void PressReturnIn(const std::string& boxTitle)
{
    const std::string box = WaitForWindow(Screen(), "^" + boxTitle + "$");
    Screen().Run({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
}

Image ClientArea(const WindowsWindow& window) { return Crop(ScreenOf(Screen()), window.client); }
// The same, for the driver, whose own ClientArea hides this one.
Image OnScreen(const WindowsWindow& window) { return ClientArea(window); }

struct StartOptions {
    long stopTicks = -1;
    long throwTick = -1;
    bool failTimer = false;
    std::string folder;
    int showCommand = 0; // 0: none given, as a plain start does it; otherwise STARTUPINFO.wShowWindow
    std::string program = "greeting-probe.exe";
};

// Text in `charset` as UTF-8.
std::string FromCharset(const std::string& text, const char* charset)
{
    const iconv_t converter = iconv_open("UTF-8", charset);
    std::string result(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    char* out = result.data();
    std::size_t inLeft = text.size(), outLeft = result.size();
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    result.resize(result.size() - outLeft);
    return result;
}

// A console program's output, its line ends as on Linux.
std::string Lines(std::string output)
{
    std::erase(output, '\r');
    return output;
}

// `program` started in `folder` by window-tool, as Windows starts a program.
std::vector<std::string> StartCommand(const std::string& show, const std::string& folder, const std::string& program)
{
    return Wine::Command(InWindowsBuild("tests/window-tool.exe"), {"start", show, Wine::WindowsPath(folder), program});
}

// The greeting under Wine, watched through the probe's trace.
Greeting StartOnWindows(const StartOptions& start)
{
    const std::string program = Wine::WindowsPath(InWindowsBuild(start.program));
    const std::string folder = start.folder.empty() ? FolderWithEmptyPictures() : start.folder;
    const std::string show = start.showCommand == 0 ? "default" : std::to_string(start.showCommand);
    const std::vector<std::string> command = StartCommand(show, folder, program);
    return Greeting(TheWine().Environment(Screen()), {.stopTicks = start.stopTicks,
                                                      .throwTick = start.throwTick,
                                                      .failTimer = start.failTimer,
                                                      .folder = folder,
                                                      .command = command,
                                                      .pathForProgram = Wine::WindowsPath});
}

bool Painted(const Greeting& greeting) { return greeting.Count("OnPaint end") > 0; }

// ---- the shared behaviours, on Windows ----------------------------------------

class WindowsRun : public editions::TRun {
public:
    explicit WindowsRun(const editions::TStartSettings& settings)
        : greeting(StartOnWindows({.stopTicks = settings.StopTicks,
                                   .throwTick = settings.ThrowTick,
                                   .failTimer = settings.FailTimer,
                                   .folder = settings.Folder}))
    {
    }

    bool WindowShown() override { return WaitForForm(true, 0s).has_value(); }
    Image ClientArea() override
    {
        const auto form = WaitForForm();
        return form ? OnScreen(*form) : Image{};
    }
    std::vector<editions::TEvent> Events() override { return greeting.Events(); }
    bool TicksReach(std::size_t total) override
    {
        return Eventually([&] { return greeting.Count("OnTimer end") >= total; }, 15s);
    }
    void Minimise() override
    {
        if (const auto form = WaitForForm())
            Post(*form, "minimise");
    }
    // What a click on its task-bar button does.
    void Restore() override
    {
        if (const auto application = ApplicationWindow())
            Post(*application, "restore");
    }
    void Close() override
    {
        if (const auto form = WaitForForm())
            Post(*form, "close");
    }
    bool BoxShown(const std::string& caption) override
    {
        boxCaption = caption;
        return WaitForBox(caption, 0s).has_value();
    }
    // The box's message: its one text that is not its button's, with the
    // line breaks the window tool writes as \n.
    std::optional<std::string> BoxText() override
    {
        const auto box = WaitForBox(boxCaption);
        if (!box)
            return std::nullopt;
        for (const std::string& text : ChildTexts(*box))
            if (!text.empty() && text != "OK")
                return editions::WithLineBreaks(text);
        return std::nullopt;
    }
    void DismissBox() override { PressReturnIn(boxCaption); }
    std::string MissingPictureText(const std::string& folder) const override
    {
        return "Cannot open file \"" + Wine::WindowsPath(folder) + "\\images\\1.bmp\". Path not found.";
    }
    std::optional<int> ExitCode() override { return greeting.Proc().Wait(15s); }

private:
    Greeting greeting;
    std::string boxCaption;
};

class WindowsEdition : public editions::TEdition {
public:
    std::unique_ptr<editions::TRun> Start(const editions::TStartSettings& settings) override
    {
        return std::make_unique<WindowsRun>(settings);
    }
    std::string ModuleName() const override { return "greeting-probe.exe"; }
};

const bool registered = editions::RegisterSharedBehaviours<WindowsEdition>("Windows");

} // namespace

TEST(Windows, OpensWhereItIsToldWithItsCaptionAndTheTexturedCube)
{
    Greeting greeting = StartOnWindows({.stopTicks = 0, .folder = PictureFolder()});
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << greeting.Proc().Stderr() << WindowList();
    ASSERT_TRUE(Eventually([&] { return Painted(greeting); }));

    // Windows places the outer frame exactly, and so does Wine's X window.
    EXPECT_EQ(form->frame, DescribedFrame);
    const std::string window = GreetingWindow(Screen());
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(ClientGeometry(Screen(), window), DescribedFrame);
    EXPECT_EQ(form->title, Caption);
    EXPECT_EQ(Property(Screen(), window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"" + std::string(Caption) + "\"\n");
    EXPECT_NE(Property(Screen(), window, "_NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos);

    // The task bar shows the application window, titled after the program;
    // the form it owns has no button of its own.
    const auto application = ApplicationWindow();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->title, "greeting-probe");
    EXPECT_EQ(application->owner, "0");
    EXPECT_EQ(form->owner, application->handle);
    EXPECT_FALSE(form->appWindow);

    const std::vector<std::string> events = BegunHandlers(greeting);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "OnCreate");
    EXPECT_EQ(events[1], "OnResize");
    EXPECT_EQ(events[2], "OnPaint");
    EXPECT_EQ(greeting.Count("fpu 0x133f"), 1u) << "floating-point exceptions not masked as set";

    ExpectOnScreen([&] { return ClientArea(*form); }, [](const Image& client) { ExpectFacesIn(client, 0, Coloured, 1); });
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}

TEST(Windows, TheDefaultPicturesTurnAtSixtyDegreesASecond)
{
    Greeting greeting = StartOnWindows({.folder = BuildDir() + "/greeting-folder"});
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << greeting.Proc().Stderr() << WindowList();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") >= 30; }));
    ExpectOnScreen([&] { return ClientArea(*form); },
                   [](const Image& client) { EXPECT_GT(ColouredInTheMiddle(client), 100) << "no pictures on the cube"; });
    // Ticks every 50 ms: usually no quicker than 45, and at 75 or less in
    // a quarter of them however busy the machine is.
    const TurnRates rate = TurnRate(greeting);
    EXPECT_LT(rate.usual, 66);
    EXPECT_GT(rate.quickest, 40);
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}

TEST(Windows, TheBoxIsTheApplicationWindowsAndTicksGoOnUnderIt)
{
    const std::string folder = TemporaryFolder();
    Greeting greeting = StartOnWindows({.folder = folder});
    const auto box = WaitForBox("greeting-probe");
    ASSERT_TRUE(box) << greeting.Proc().Stderr();
    EXPECT_TRUE(HasText(*box, "Cannot open file \"" + Wine::WindowsPath(folder) + "\\images\\1.bmp\". Path not found."))
        << box->children;
    EXPECT_TRUE(HasText(*box, "OK")) << box->children;
    const auto application = ApplicationWindow();
    ASSERT_TRUE(application);
    EXPECT_EQ(box->owner, application->handle);

    // The window is not shown yet; ticks are delivered under the box.
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") >= 5; }));
    EXPECT_FALSE(Painted(greeting));
    EXPECT_TRUE(WaitForForm(false)) << "the window shows before the box is dismissed";

    PressReturnIn("greeting-probe");
    const auto form = WaitForForm();
    ASSERT_TRUE(form);
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}

// A handler's error box (that ticks and paints go on under it is a shared
// behaviour) is the system's own: its text a control of its own, the
// window taking no input while it is open, Return dismissing it.
TEST(Windows, AHandlersErrorBoxHoldsTheWindowsInputAndReturnDismissesIt)
{
    Greeting greeting = StartOnWindows({.throwTick = 5});
    const auto box = WaitForBox("greeting-probe");
    ASSERT_TRUE(box) << greeting.Proc().Stderr() << WindowList();
    EXPECT_TRUE(HasText(*box, "Probe failure at tick 5.")) << box->children;
    const auto form = WaitForForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->enabled) << "the window takes input under the box";

    PressReturnIn("greeting-probe");
    ASSERT_TRUE(Eventually([&] { return !WaitForBox("greeting-probe", 0s).has_value(); }));
    const auto after = WaitForForm();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->enabled);
    Post(*after, "close");
    ExpectClosedOnceWithZero(greeting);
}

// Minimising the window minimises the application: the window is hidden at
// its size, the timer goes on, and restoring shows it again without a
// resize.
// Minimising the form minimises the application as a whole, whose
// task-bar button then shows as minimised; restoring brings the form back
// at its place and size. (What is drawn meanwhile is a shared behaviour.)
TEST(Windows, MinimisingMinimisesTheApplicationAndRestoringKeepsTheFrame)
{
    Greeting greeting = StartOnWindows({});
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return Painted(greeting); }));
    Post(*form, "minimise");
    ASSERT_TRUE(WaitForForm(false));
    const auto application = ApplicationWindow();
    ASSERT_TRUE(application);
    EXPECT_TRUE(application->iconic);

    Post(*application, "restore");
    const auto restored = WaitForForm();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->frame, DescribedFrame);
    Post(*restored, "close");
    ExpectClosedOnceWithZero(greeting);
}

TEST(Windows, ShowCommandThreeOpensMaximised)
{
    Greeting greeting = StartOnWindows({.stopTicks = 0, .showCommand = 3});
    // Shown maximised, then at the screen's size: under X the window
    // manager sizes the frame a moment after the window says it is zoomed.
    const auto form = WaitForWindowsWindow("TGreetingForm", [](const WindowsWindow& window) {
        return window.visible && window.zoomed && window.client.width == 1600 && window.client.height > 1100;
    });
    ASSERT_TRUE(form) << "no form shown maximised at 1600 wide\n" << greeting.Proc().Stderr() << WindowList();
    ASSERT_TRUE(Eventually([&] { return Painted(greeting); }));
    ExpectOnScreen([&] { return ClientArea(*form); }, ExpectFrontFaceInMiddleThird);
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}

TEST(Windows, ShowCommandSevenStartsMinimisedAndPaintsNothingUntilRestored)
{
    Greeting greeting = StartOnWindows({.showCommand = 7});
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") >= 10; })) << greeting.Proc().Stderr();
    const auto application = ApplicationWindow();
    ASSERT_TRUE(application);
    EXPECT_TRUE(application->iconic) << "the application is not minimised";
    const auto hidden = WaitForForm(false);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(Painted(greeting));
    EXPECT_EQ(greeting.Count("OnResize"), 0u);

    // What a click on its task-bar button does.
    Post(*application, "restore");
    const auto form = WaitForForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->frame, DescribedFrame);
    EXPECT_TRUE(Eventually([&] { return Painted(greeting); })) << "nothing painted after restoring";
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}

// Windows' file functions take UTF-16 paths: a folder named in Cyrillic is
// a folder like any other.
TEST(Windows, AFolderNamedInCyrillicHoldsPicturesLikeAnyOther)
{
    const std::string folder = TemporaryFolder() + "/С Новым годом";
    fs::create_directories(folder);
    fs::rename(PictureFolder() + "/images", folder + "/images");
    Greeting greeting = StartOnWindows({.stopTicks = 0, .folder = folder});
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << greeting.Proc().Stderr() << WindowList();
    ASSERT_TRUE(Eventually([&] { return Painted(greeting); }));
    ExpectOnScreen([&] { return ClientArea(*form); }, [](const Image& client) { ExpectFacesIn(client, 0, Coloured, 1); });
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);

    fs::remove(folder + "/images/2.bmp");
    Greeting missing = StartOnWindows({.folder = folder});
    const auto box = WaitForBox("greeting-probe");
    ASSERT_TRUE(box);
    EXPECT_TRUE(HasText(*box, "Cannot open file \"" + Wine::WindowsPath(folder) + "\\images\\2.bmp\". File not found."))
        << box->children;
    PressReturnIn("greeting-probe");
    const auto shown = WaitForForm();
    ASSERT_TRUE(shown);
    Post(*shown, "close");
    ExpectClosedOnceWithZero(missing);
}

TEST(Windows, GreetingCheckReportsEachPictureInTheConsolesCodePage)
{
    const std::string folder = PictureFolder(3, 5);
    WriteFile(folder + "/bad.bmp", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x0c\0\0\0", 18));
    const std::string check = Wine::WindowsPath(InWindowsBuild("greeting-check.exe"));
    const CommandResult all = TheWine().Run(Screen(), Wine::Command(check), folder);
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_EQ(Lines(all.output), "images/1.bmp: 10 x 10\nimages/2.bmp: 10 x 10\n"
                          "images/3.bmp: Cannot open file \"" + Wine::WindowsPath(folder) +
                              "\\images\\3.bmp\". File not found.\n"
                              "images/4.bmp: 10 x 10\nimages/5.bmp: 0 x 0\nimages/6.bmp: 10 x 10\n");
    const CommandResult bad = TheWine().Run(Screen(), Wine::Command(check, {"bad.bmp", "images/1.bmp"}), folder);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(Lines(bad.output), "bad.bmp: Bitmap image is not valid.\nimages/1.bmp: 10 x 10\n");
}

// In the user's language, Russian here, the system's words come in Russian
// and every line in the console's code page (866).
TEST(Windows, GreetingCheckSpeaksTheUsersLanguageInTheConsolesCodePage)
{
    const std::string locales = TemporaryFolder();
    ASSERT_TRUE(BuildRussianLocales(locales));
    const std::string top = TemporaryFolder();
    const std::string folder = top + "/С Новым годом";
    fs::create_directories(folder + "/images");
    const std::map<std::string, std::string> russian = {{"LOCPATH", locales}, {"LC_ALL", "ru_RU.UTF-8"}};
    const std::string check = Wine::WindowsPath(InWindowsBuild("greeting-check.exe"));
    const CommandResult missing = TheWine().Run(Screen(), Wine::Command(check, {"images/1.bmp"}), folder, russian);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(Lines(FromCharset(missing.output, "CP866")),
              "images/1.bmp: Cannot open file \"" + Wine::WindowsPath(folder) + "\\images\\1.bmp\". Файл не найден.\n");

    // A path in Cyrillic as the argument.
    WritePicture(folder + "/images/1.bmp", FaceColours[0]);
    const CommandResult found =
        TheWine().Run(Screen(), Wine::Command(check, {"С Новым годом/images/1.bmp"}), top, russian);
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(Lines(FromCharset(found.output, "CP866")), "С Новым годом/images/1.bmp: 10 x 10\n");
}

namespace {

// The files below `folder`, by their paths from there, in order.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Unzipped and started from its folder, as a double click in Explorer
// starts it.
TEST(Windows, TheZipHoldsTheProgramsThePicturesAndHowToUseThem)
{
    const std::string folder = TemporaryFolder();
    ASSERT_EQ(desktop::Run({"unzip", "-q", InWindowsBuild("greeting-1.0-win64.zip"), "-d", folder}).exitCode, 0);
    const std::string unzipped = folder + "/greeting-1.0-win64";
    EXPECT_EQ(FilesUnder(unzipped), (std::vector<std::string>{"README.txt", "greeting-check.exe", "greeting.exe", "images/1.bmp",
                                               "images/2.bmp", "images/3.bmp", "images/4.bmp", "images/5.bmp",
                                               "images/6.bmp"}));
    EXPECT_NE(ReadFileText(unzipped + "/README.txt").find("images"), std::string::npos);

    Process greeting(StartCommand("default", unzipped, Wine::WindowsPath(unzipped + "/greeting.exe")),
                     TheWine().Environment(Screen()), unzipped);
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << WindowList();
    ASSERT_TRUE(Eventually([&] { return ColouredInTheMiddle(ClientArea(*form)) > 100; })) << "no pictures on the cube";
    EXPECT_FALSE(WaitForBox("greeting", 0s).has_value()) << "an error box";
    Post(*form, "close");
    EXPECT_EQ(greeting.Wait(10s), std::optional<int>(0));
}


// Installed silently, started from its Start-menu entry (whose folder to
// start in is the installed one), and uninstalled; after the next start of
// Windows, which deletes the uninstaller's own copy, nothing of it is left.
TEST(Windows, TheInstallerAddsAStartMenuEntryAndTheUninstallerLeavesNothing)
{
    Wine& wine = TheWine();
    const std::string drive = wine.Prefix() + "/drive_c";
    const std::vector<std::string> before = FilesUnder(drive);
    const CommandResult installed =
        wine.Run(Screen(), Wine::Command(Wine::WindowsPath(InWindowsBuild("greeting-1.0-win64.exe")), {"/S"}));
    ASSERT_EQ(installed.exitCode, 0);
    const std::string folder = drive + "/Program Files/New Year greeting";
    for (const char* file : {"greeting.exe", "greeting-check.exe", "README.txt", "images/1.bmp", "images/6.bmp"})
        EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
    const std::string entry = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\New Year greeting\\New Year greeting.lnk";
    ASSERT_TRUE(fs::exists(drive + "/ProgramData/Microsoft/Windows/Start Menu/Programs/New Year greeting/New Year greeting.lnk"));

    ASSERT_EQ(wine.Run(Screen(), {"wine", "start", entry}).exitCode, 0);
    const auto form = WaitForForm();
    ASSERT_TRUE(form) << WindowList();
    EXPECT_TRUE(Eventually([&] { return ColouredInTheMiddle(ClientArea(*form)) > 100; })) << "no pictures on the cube";
    EXPECT_FALSE(WaitForBox("greeting", 0s).has_value()) << "an error box";
    Post(*form, "close");
    ASSERT_TRUE(Eventually([&] { return !WaitForForm().has_value(); }));
    // Its process may outlive its window for a moment on a busy machine: the
    // uninstaller comes when it has gone, as a user's would.
    ASSERT_TRUE(Eventually([] { return desktop::Run({"pgrep", "-f", "New Year greeting.greeting[.]exe"}).exitCode != 0; },
                           20s))
        << "the greeting is still running";

    ASSERT_EQ(wine.Run(Screen(), {"wine", "C:\\Program Files\\New Year greeting\\Uninstall.exe", "/S"}).exitCode, 0);
    EXPECT_TRUE(Eventually([&] { return !fs::exists(folder); }, 20s)) << "still installed";
    ASSERT_EQ(wine.Run(Screen(), {"wineboot", "-r"}).exitCode, 0);
    std::vector<std::string> left;
    const std::vector<std::string> after = FilesUnder(drive);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_FALSE(fs::exists(drive + "/ProgramData/Microsoft/Windows/Start Menu/Programs/New Year greeting"));
    for (const char* key : {"HKLM\\Software\\The greeting's makers",
                            "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\New Year greeting"})
        EXPECT_NE(wine.Run(Screen(), {"wine", "reg", "query", key}).exitCode, 0) << key << " is left";
}

// At twice the usual dots per inch the program, which tells Windows it
// sizes its window itself, makes its frame twice as large, and the view
// still fills the client area it then has.
TEST(Windows, AtTwiceTheDotsPerInchTheFrameIsTwiceAsLarge)
{
    Wine& wine = TheWine();
    const std::vector<std::string> setDpi = {"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                                             "/t", "REG_DWORD", "/f", "/d"};
    auto at = setDpi;
    at.push_back("192");
    ASSERT_EQ(wine.Run(Screen(), at).exitCode, 0);
    Greeting greeting = StartOnWindows({.stopTicks = 0});
    const auto form = WaitForForm();
    auto back = setDpi;
    back.push_back("96");
    wine.Run(Screen(), back);
    ASSERT_TRUE(form) << greeting.Proc().Stderr() << WindowList();
    EXPECT_EQ(form->frame.x, 484);
    EXPECT_EQ(form->frame.y, 328);
    EXPECT_EQ(form->frame.width, 760);
    EXPECT_EQ(form->frame.height, 648);
    ASSERT_TRUE(Eventually([&] { return Painted(greeting); }));
    ExpectOnScreen([&] { return ClientArea(*form); }, ExpectFrontFaceInMiddleThird);
    Post(*form, "close");
    ExpectClosedOnceWithZero(greeting);
}
