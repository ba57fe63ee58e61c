#pragma once
// Whole-file reads with the operating system's own failure texts.

#include <string>

#include "api/result.hpp"

namespace vaxtel::cli {

// The operating system's description of a failure, such as "No such file or directory".
struct SystemError {
  std::string text;
};

// Reads the whole file at `path` (a folder fails with "Is a directory", a file too large
// to hold with "Cannot allocate memory").
Result<std::string, SystemError> read_whole_file(const std::string& path);

// Reads the rest of the open file `fd`, which stays open (fails as read_whole_file).
Result<std::string, SystemError> read_whole_descriptor(int fd);

// The description of the error number `error`.
SystemError system_error(int error);

}  // namespace vaxtel::cli
