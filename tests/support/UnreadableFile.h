#pragma once

// A file that exists and cannot be read, for tests of how a refused load
// is reported; what makes a file so differs by system, and all of it is in
// UnreadableFile.cpp.
//
//   Linux    /proc/self/mem: it opens, and its first read fails
//   Windows  a temporary file that this object holds open without sharing
//            it, as a program that has it open for writing would: opening
//            it fails

#include <memory>
#include <string>

namespace stereoaim::testing {

class UnreadableFile {
public:
    UnreadableFile();
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;

    // The name in UTF-8.
    const std::string &Path() const noexcept { return path_; }

private:
    struct Held; // what keeps others out, where the system needs it
    std::string path_;
    std::unique_ptr<Held> held_;
};

} // namespace stereoaim::testing
