#pragma once
// JsonError: how reading JSON fails, apart from the reader so that error types can hold
// one without pulling in the JSON library.

#include <cstdint>
#include <optional>
#include <string>

namespace vaxtel::api {

// What went wrong while reading JSON, and where reading stopped.
struct JsonError {
  std::string message;
  std::optional<std::uint64_t> line;    // counted from 1
  std::optional<std::uint64_t> column;  // bytes read on that line, 0 at its start

  // "{message} at line {line} column {column}", or the message alone without a position.
  std::string to_string() const;
};

}  // namespace vaxtel::api
