/*
 * Ties the unreadable state to the object's lifetime: on Windows held_ owns the open handle that
 * locks the file, elsewhere path_ names a file the system provides and held_ stays null.
 */
#include "support/UnreadableFile.h"

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/BmpBuilder.h"
#endif

namespace stereoaim::testing {

#if defined(_WIN32)

// Not copyable, since a second owner would close the same handle twice.
struct UnreadableFile::Held {
    explicit Held(HANDLE handle) : handle(handle) {}
    ~Held() { ::CloseHandle(handle); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    HANDLE handle;
};

UnreadableFile::UnreadableFile()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        PathOf("stereoaim-held-" + std::to_string(std::random_device{}()) + ".bmp");
    // No sharing: every other open fails while this handle lasts; the file
    // goes with it.
    HANDLE held = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                nullptr);
    // CREATE_NEW also fails when the name is already taken, so a clash of random numbers throws
    // here.
    if (held == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make a file that is held open");
    held_ = std::make_unique<Held>(held);
    path_ = NameOf(path);
}

#else

struct UnreadableFile::Held {};

UnreadableFile::UnreadableFile() : path_("/proc/self/mem") {}

#endif

// Defaulted here, where Held is complete, as unique_ptr needs to delete it.
UnreadableFile::~UnreadableFile() = default;

} // namespace stereoaim::testing
