#pragma once
// Programs the tests run: to their end with their output, or as children
// that go on beside the test, and waiting for something to happen.
#include "test_support.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

using testsupport::CommandResult;
using testsupport::ReadFileText;
using testsupport::ReadLines;
using testsupport::TemporaryFolder;
using testsupport::WriteFile;

// Environment changes for a program: a value of "\x01" removes the variable.
using Environment = std::map<std::string, std::string>;

// Runs argv[0] (looked up in PATH) to its end with `env` added, in
// `folder` unless that is empty, and returns its exit code, standard output
// and standard error.
CommandResult Run(const std::vector<std::string>& argv, const Environment& env = {}, const std::string& folder = "");

// How a child process is started: environment changes, folder, where its
// stderr goes (nowhere by default), and a last step in the child before
// exec (false: exit 126).
struct SpawnOptions {
    Environment env;
    std::string workingDirectory;
    std::string stderrPath;
    std::function<bool()> inChild;
};
// Starts argv[0] (looked up in PATH) with stdin and stdout on /dev/null;
// returns its pid. A child without XDG_RUNTIME_DIR gets the tests' own.
int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

// Asks a server the tests started to end, and makes sure it does: one that
// has not gone after 5 s is killed, and says so.
void StopChild(int pid, const char* what);

class Process {
public:
    Process(const std::vector<std::string>& argv, const Environment& env, const std::string& workingDirectory);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Pid() const { return pid; }
    bool Running();
    // Exit code, or 128 + signal; nullopt when still running after timeout.
    std::optional<int> Wait(Duration timeout);
    void Kill();
    std::string Stderr() const;
    long ResidentKiB() const;

private:
    int pid = -1;
    std::optional<int> status;
    std::string stderrPath;
};

// Polls until the predicate holds or the timeout passes; returns its value.
template <class Predicate>
bool Eventually(Predicate predicate, Duration timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string BuildDir(); // where the executables are

} // namespace desktop
