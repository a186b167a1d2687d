// send-console-stop: runs a program on this console and, once a file it
// writes has grown to a given size, sends it a console control event
// (CTRL_C_EVENT or CTRL_BREAK_EVENT), as a user pressing the keys would; then waits for the program and exits with its status. For
// the CI checks of tarn.exe under Wine.
//
//   send-console-stop.exe c|break FILE BYTES PROGRAM [ARGUMENT...]
//
// Exits 3 when the event could not be sent or the program ended first.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <string>

namespace {

constexpr int kNotSent = 3;  // the event could not be sent, or too late

// This program survives the event it sends.
BOOL WINAPI ignoreEvent(DWORD) { return TRUE; }

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const wchar_t* argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t* c = argument; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(*c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(*c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

long long fileSize(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 5) {
        std::fprintf(stderr, "usage: send-console-stop c|break FILE BYTES PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const DWORD event = std::wcscmp(argv[1], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    const wchar_t* watched = argv[2];
    const long long bytes = std::wcstoll(argv[3], nullptr, 10);
    std::wstring commandLine;
    for (int i = 4; i < argc; ++i) commandLine += (i > 4 ? L" " : L"") + quoted(argv[i]);

    // A console of its own, which the program shares: the one Wine gives a
    // program started from a script takes no control events. The program
    // still writes to this program's standard handles.
    HANDLE streams[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                         ::GetStdHandle(STD_ERROR_HANDLE)};
    for (HANDLE h : streams) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    ::FreeConsole();
    if (!::AllocConsole())
        std::fprintf(stderr, "send-console-stop: no console (error %lu)\n", ::GetLastError());
    ::SetConsoleCtrlHandler(ignoreEvent, TRUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    PROCESS_INFORMATION process{};
    // Ctrl-C goes to every process of the console (a new process group
    // would ignore it); Ctrl-Break to the program's own process group.
    const DWORD group = event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, group, nullptr, nullptr, &startup,
                          &process)) {
        std::fprintf(stderr, "send-console-stop: cannot start the program (error %lu)\n", ::GetLastError());
        return 2;
    }
    bool sent = false, tried = false;
    while (::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
        if (!tried && fileSize(watched) >= bytes) {
            tried = true;
            sent = ::GenerateConsoleCtrlEvent(event, group != 0 ? process.dwProcessId : 0);
            if (!sent) {
                std::fprintf(stderr, "send-console-stop: the event was not sent (error %lu)\n", ::GetLastError());
                ::WaitForSingleObject(process.hProcess, INFINITE);
            }
        }
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    if (!tried) std::fprintf(stderr, "send-console-stop: the program ended before %lld bytes\n", bytes);
    return sent ? static_cast<int>(status) : kNotSent;
}
