#include "ProcessProbe.h"

#if defined(_WIN32)
#include <windows.h>

#include <psapi.h>
#else
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stereoaim::bench {

#if defined(_WIN32)

namespace {

PROCESS_MEMORY_COUNTERS CountersOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process, &counters, sizeof counters))
        counters = {};
    return counters;
}

long Kilobytes(SIZE_T bytes)
{
    return static_cast<long>(bytes / 1024);
}

} // namespace

long ResidentKilobytes()
{
    return Kilobytes(CountersOf(::GetCurrentProcess()).WorkingSetSize);
}

long PeakResidentKilobytes()
{
    return Kilobytes(CountersOf(::GetCurrentProcess()).PeakWorkingSetSize);
}

long SoftPageFaults()
{
    return static_cast<long>(CountersOf(::GetCurrentProcess()).PageFaultCount);
}

ChildRun RunThisProgram(const char *argument)
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (length == 0 || length == MAX_PATH || !::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        std::fprintf(stderr, "cannot start this program again\n");
        std::exit(1);
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The arguments are options in ASCII, which widen as they are.
    std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" " +
                               std::wstring(argument, argument + std::strlen(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::CloseHandle(writeEnd);
    ChildRun run;
    if (!started) {
        ::CloseHandle(readEnd);
        return run;
    }
    char buffer[64];
    for (DWORD got = 0; ::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0;)
        run.output.append(buffer, got);
    ::CloseHandle(readEnd);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(child.hProcess, &status);
    run.exitedWithZero = status == 0;
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return run;
}

#else

namespace {

// A field of /proc/self/status given in kB, or -1.
long StatusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

} // namespace

long ResidentKilobytes()
{
    return StatusKilobytes("VmRSS");
}

long PeakResidentKilobytes()
{
    return StatusKilobytes("VmHWM");
}

long SoftPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

ChildRun RunThisProgram(const char *argument)
{
    const char *self = "/proc/self/exe";
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, argument, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    char buffer[64];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

#endif

} // namespace stereoaim::bench
