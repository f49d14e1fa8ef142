/*
 * Starts programs as child processes and collects how they end. Spawn does the fork and exec for
 * both Run, which waits and returns the output, and Process, which keeps the child running beside
 * the test. A child can be reaped only once, so each pid needs a single owner to wait for it;
 * Process stores the result in `status` for later calls.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

// A runtime folder of the tests' own, for programs that would otherwise
// make one under /tmp (Qt's /tmp/runtime-USER).
const std::string& RuntimeFolder()
{
    static const std::string folder = TemporaryFolder(); // mode 0700, as a runtime folder must be
    return folder;
}

// Blocks until the child ends. Exit code 3 gives 3; death by SIGKILL (9) gives 137, as a shell
// reports it.
int WaitFor(int pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Returns the pid, or -1 when fork fails. The child leaves only through exec or _exit, which skips
// the exit handlers and buffers copied from the parent. `argv` must not be empty.
int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    const std::string& runtime = RuntimeFolder(); // made here: a child's would never be removed
    const int pid = fork();
    if (pid != 0)
        return pid;
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        _exit(127);
    // Set before the caller's entries, so these can still replace or remove it.
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const auto& [key, value] : options.env) {
        // This value marks a variable to remove; an empty string sets it to empty instead.
        if (value == "\x01")
            unsetenv(key.c_str());
        else
            setenv(key.c_str(), value.c_str(), 1);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(options.stderrPath.empty() ? null : open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // Runs after the standard descriptors are set, so it can redirect them again, as Run does with
    // stdout.
    if (options.inChild && !options.inChild())
        _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

CommandResult Run(const std::vector<std::string>& argv, const Environment& env, const std::string& workingDirectory)
{
    const std::string folder = TemporaryFolder();
    const std::string out = folder + "/stdout", errors = folder + "/stderr";
    // Files, unlike pipes, cannot fill up and block the child while Run waits for it to end.
    const int pid = Spawn(argv, {.env = env, .workingDirectory = workingDirectory, .stderrPath = errors, .inChild = [&] {
                                     const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                                     return fd >= 0 && dup2(fd, 1) == 1;
                                 }});
    CommandResult result;
    result.exitCode = WaitFor(pid);
    result.output = ReadFileText(out);
    result.errors = ReadFileText(errors);
    std::filesystem::remove_all(folder);
    return result;
}

std::string BuildDir() { return GREETING_BUILD_DIR; }

void StopChild(int pid, const char* what)
{
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls because waitpid has no timeout of its own.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s (pid %d) did not end on SIGTERM within 5 s; killed\n", what, pid);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// ---- Process ------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const Environment& env, const std::string& workingDirectory)
{
    stderrPath = TemporaryFolder() + "/stderr";
    pid = Spawn(argv, {.env = env, .workingDirectory = workingDirectory, .stderrPath = stderrPath});
}

Process::~Process()
{
    Kill();
}

bool Process::Running()
{
    // A zero timeout still asks once, and reaps a child that has ended.
    return !Wait(0ms).has_value();
}

std::optional<int> Process::Wait(Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(10ms);
    }
    return status;
}

void Process::Kill()
{
    // A failed fork leaves pid at -1, and kill(-1) would signal every process the user may signal.
    // Once reaped, the number may belong to another process.
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        Wait(5s);
    }
}

std::string Process::Stderr() const
{
    return ReadFileText(stderrPath);
}

long Process::ResidentKiB() const
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    // No such process, or no VmRSS line, as for an ended child not yet reaped.
    return -1;
}

} // namespace desktop
