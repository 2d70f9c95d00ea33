#include "SystemFile.h"

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stereoaim {

namespace {

// The reason of the call that just failed.
int LastError() noexcept
{
    return errno != 0 ? errno : EIO;
}

} // namespace

#if defined(_WIN32)

namespace {

// The name in UTF-16, as the wide calls take it; empty when `path` is empty
// or not UTF-8.  Both stop at the first NUL, as the POSIX calls do.
std::wstring WideName(const std::string &path)
{
    const int count =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (count <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), count);
    wide.pop_back(); // the NUL that the count includes
    return wide;
}

bool IsFolder(const std::wstring &name)
{
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

int OpenForReading(const std::string &path, int &error)
{
    const std::wstring name = WideName(path);
    if (name.empty()) {
        // No file has such a name.
        error = ENOENT;
        return NoFile;
    }
    // The file opens in binary mode: in the text mode that is the default, CR
    // LF would read as LF and a 0x1A byte as the end of the file.
    int file = NoFile;
    error = ::_wsopen_s(&file, name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
    if (error == 0)
        return file;
    // A folder is refused as a file without the right to read it would be.
    if (error == EACCES && IsFolder(name))
        error = EISDIR;
    return NoFile;
}

std::ptrdiff_t ReadSome(int file, std::uint8_t *dest, std::size_t size, int &error)
{
    const int got =
        ::_read(file, dest, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
    if (got < 0)
        error = LastError();
    return got;
}

void CloseFile(int file) noexcept
{
    ::_close(file);
}

#else

int OpenForReading(const std::string &path, int &error)
{
    int file = NoFile;
    do {
        file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    if (file < 0) {
        error = LastError();
        return NoFile;
    }
    // A folder opens here; only reading it would fail.
    struct stat status {};
    if (::fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(file);
        error = EISDIR;
        return NoFile;
    }
    return file;
}

std::ptrdiff_t ReadSome(int file, std::uint8_t *dest, std::size_t size, int &error)
{
    for (;;) {
        const ssize_t got = ::read(file, dest, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            error = LastError();
            return -1;
        }
    }
}

void CloseFile(int file) noexcept
{
    ::close(file);
}

#endif

} // namespace stereoaim
