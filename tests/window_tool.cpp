// What the tests run on the Windows side, under Wine, to start the greeting
// as Windows would and to look at its windows through Windows' own calls.
//
//   window-tool start SHOW FOLDER PROGRAM...   starts PROGRAM in FOLDER with
//                                              STARTUPINFO.wShowWindow = SHOW,
//                                              or none if SHOW is "default";
//                                              exits with its exit code
//   window-tool windows                        one line per top-level window, its
//       fields separated by tabs: hwnd, class, owner, visible, iconic, zoomed,
//       enabled, WS_EX_APPWINDOW, the window rect "x y w h", the client rect
//       on the screen "x y w h", the title, and the texts of its child
//       windows separated by "|"
//   window-tool post HWND close|restore|minimise
#include "system/Utf16.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

void Write(const std::string& utf8)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// On one line: a line break in it is written "\n".
std::string TextOf(HWND window)
{
    wchar_t text[4096] = {};
    // WM_GETTEXT answers across processes for every window class.
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
    std::string line;
    for (const char c : sys::FromUtf16(text))
        line += c == '\n' ? std::string("\\n") : c == '\t' ? std::string(" ") : c == '\r' ? std::string() : std::string(1, c);
    return line;
}

std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return sys::FromUtf16(name);
}

std::string Handle(HWND window)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

std::string Rect(const RECT& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           " " + std::to_string(rect.bottom - rect.top);
}

BOOL CALLBACK AddWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

BOOL CALLBACK AddText(HWND child, LPARAM texts)
{
    auto& all = *reinterpret_cast<std::string*>(texts);
    if (!all.empty())
        all += '|';
    all += TextOf(child);
    return TRUE;
}

int ListWindows()
{
    std::vector<HWND> windows;
    EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        RECT frame{}, client{};
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        OffsetRect(&client, origin.x, origin.y);
        std::string children;
        EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&children));
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        std::string line;
        for (const std::string& field :
             {Handle(window), ClassOf(window), Handle(GetWindow(window, GW_OWNER)),
              std::to_string(IsWindowVisible(window) != 0), std::to_string(IsIconic(window) != 0),
              std::to_string(IsZoomed(window) != 0), std::to_string(IsWindowEnabled(window) != 0),
              std::to_string((exStyle & WS_EX_APPWINDOW) != 0), Rect(frame), Rect(client), TextOf(window), children})
            line += (line.empty() ? "" : "\t") + field;
        Write(line + "\n");
    }
    return 0;
}

// The exit code is the one Windows gives the program, which under Wine
// stands even when Wine has to kill the program's Linux process for being
// slow to end after it (as it does on a busy machine).
int Start(std::optional<int> showCommand, const std::wstring& folder, std::vector<std::wstring> command)
{
    std::wstring line;
    for (const std::wstring& argument : command)
        line += (line.empty() ? L"\"" : L" \"") + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (showCommand) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(*showCommand);
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process)) {
        Write("cannot start: error " + std::to_string(GetLastError()) + "\n");
        return 127;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

int Post(const std::wstring& handle, const std::wstring& what)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(handle.c_str(), nullptr, 16)));
    if (what == L"close")
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (what == L"restore")
        return PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0) ? 0 : 1;
    if (what == L"minimise")
        return PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0) ? 0 : 1;
    return 2;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::vector<std::wstring> args(arguments + 1, arguments + count);
    LocalFree(arguments);
    if (args.size() >= 4 && args[0] == L"start")
        return Start(args[1] == L"default" ? std::nullopt : std::optional<int>(std::stoi(args[1])), args[2],
                     {args.begin() + 3, args.end()});
    if (args.size() == 1 && args[0] == L"windows")
        return ListWindows();
    if (args.size() == 3 && args[0] == L"post")
        return Post(args[1], args[2]);
    Write("usage: window-tool start SHOW|default FOLDER PROGRAM... | windows | post HWND close|restore|minimise\n");
    return 2;
}
