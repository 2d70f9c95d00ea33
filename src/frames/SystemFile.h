#pragma once

// The operating system's calls for reading a file, all of them in
// SystemFile.cpp: POSIX on one side, Windows on the other.  Whatever the
// system, a file is named in UTF-8 and read byte for byte as it is stored,
// and a failure is told by the errno value of its reason.

#include <cstddef>
#include <cstdint>
#include <string>

namespace stereoaim {

// What OpenForReading gives back when it opens nothing.
inline constexpr int NoFile = -1;

// Opens the file at `path`, a UTF-8 name, for reading its raw bytes; programs
// that this one starts meanwhile do not inherit it.  Returns the file, or
// NoFile with `error` set: EISDIR for a folder on every system.
int OpenForReading(const std::string &path, int &error);

// Reads up to `size` bytes of `file` into `dest`; returns how many, 0 at the
// end of the file, or -1 with `error` set.  Fewer than `size` is no sign of
// the end.
std::ptrdiff_t ReadSome(int file, std::uint8_t *dest, std::size_t size, int &error);

void CloseFile(int file) noexcept;

} // namespace stereoaim
