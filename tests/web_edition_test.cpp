// The web page (build-web/) in headless Chromium, driven through a small
// Node.js program of the tests' own (web_driver.mjs): the behaviours every
// edition shares. What the page alone does (its network, its progress bar,
// its dialog's look) is in web_test.mjs.
#include "shared_behaviours.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using desktop::Image;

// The Node.js driver, as a child whose standard input and output are ours.
class WebDriver {
public:
    WebDriver()
    {
        int requests[2], answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0)
            throw std::runtime_error("no pipes for the web driver");
        pid = fork();
        if (pid == 0) {
            dup2(requests[0], 0);
            dup2(answers[1], 1);
            for (int fd : {requests[0], requests[1], answers[0], answers[1]})
                close(fd);
            execlp("node", "node", "--experimental-websocket", GREETING_SOURCE_DIR "/tests/web_driver.mjs", nullptr);
            _exit(127);
        }
        close(requests[0]);
        close(answers[1]);
        to = fdopen(requests[1], "w");
        from = fdopen(answers[0], "r");
    }
    ~WebDriver()
    {
        Ask("stop");
        std::fclose(to);
        std::fclose(from);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // The answer's lines; an error the driver met fails the test and
    // answers nothing.
    std::vector<std::string> Ask(const std::string& request)
    {
        std::fprintf(to, "%s\n", request.c_str());
        std::fflush(to);
        const std::string head = Line();
        if (head.rfind("ok ", 0) != 0) {
            ADD_FAILURE() << "the web driver, asked " << request << ": " << Line();
            return {};
        }
        std::vector<std::string> lines(std::stoul(head.substr(3)));
        for (std::string& line : lines)
            line = Line();
        return lines;
    }

private:
    std::string Line()
    {
        std::string line;
        for (int c; (c = std::fgetc(from)) != EOF && c != '\n';)
            line += static_cast<char>(c);
        return line;
    }

    int pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
};

class WebRun : public editions::TRun {
public:
    explicit WebRun(const editions::TStartSettings& settings)
    {
        const auto started = driver.Ask("start " + std::to_string(settings.StopTicks) + " " +
                                        (settings.FailTimer ? "1 " : "0 ") + std::to_string(settings.ThrowTick) + " " +
                                        settings.Folder);
        origin = started.empty() ? "" : started.front();
    }

    // The page shows the form once the program has run its create step.
    bool WindowShown() override { return editions::CountOf(Events(), "OnResize", false) > 0; }
    Image ClientArea() override
    {
        const std::string path = testsupport::TemporaryFolder() + "/page.ppm";
        driver.Ask("screenshot " + path);
        return desktop::ParsePpm(testsupport::ReadFileText(path));
    }
    std::vector<editions::TEvent> Events() override { return editions::ParseTrace(driver.Ask("trace")); }
    bool TicksReach(std::size_t total) override
    {
        return editions::Within(std::chrono::seconds(20), [&] { return editions::CountOf(Events(), "OnTimer") >= total; });
    }
    void Minimise() override {}
    void Restore() override {}
    void Close() override {}
    bool BoxShown(const std::string& caption) override
    {
        const std::vector<std::string> box = driver.Ask("box");
        return box.size() == 3 && box[0] == "1" && box[1] == caption;
    }
    std::optional<std::string> BoxText() override
    {
        const std::vector<std::string> box = driver.Ask("box");
        return box.size() == 3 && box[0] == "1" ? std::optional(editions::WithLineBreaks(box[2])) : std::nullopt;
    }
    void DismissBox() override { driver.Ask("dismiss"); }
    std::optional<int> ExitCode() override { return std::nullopt; }
    // Fetched from the page's server, the pictures are named by their
    // addresses, with the server's reason.
    std::string MissingPictureText(const std::string&) const override
    {
        return "Cannot open file \"" + origin + "/images/1.bmp\". Not Found.";
    }

private:
    WebDriver driver;
    std::string origin;
};

class WebEdition : public editions::TEdition {
public:
    std::unique_ptr<editions::TRun> Start(const editions::TStartSettings& settings) override
    {
        return std::make_unique<WebRun>(settings);
    }
    editions::Duration Deadline() const override { return std::chrono::seconds(20); }
    std::string CannotMinimise() const override
    {
        return "a page is hidden, not minimised, and then the browser gives it no frames to draw in";
    }
    std::string ModuleName() const override { return "greeting-probe.html"; }
    bool Ends() const override { return false; }
    bool BoxHoldsTheWindowBack() const override { return false; }
};

const bool registered = editions::RegisterSharedBehaviours<WebEdition>("Web");

} // namespace
