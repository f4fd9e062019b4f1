// SPDX-License-Identifier: MIT
#pragma once
// The whole text of a file that the hosts read (settings, event files, the window's session
// file), within a limit. The file is opened without blocking, so a FIFO or a device in its
// place never holds the program; only a regular file is read, and no further than the
// limit, so /dev/zero or a file grown by mistake cannot fill the memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace pc {

// The contents of `path`, or nullopt with the reason in `why`, a phrase to follow the file's
// name: "cannot be opened (No such file or directory)", "is not a regular file", "is larger
// than 64 kB", "cannot be read (...)". `missing` is set when the file does not exist.
std::optional<std::string> readFileText(const std::filesystem::path& path, std::size_t limit,
                                        std::string& why, bool* missing = nullptr);

// "64 kB", "8 MB": a limit for messages.
std::string sizeText(std::size_t bytes);

}  // namespace pc
