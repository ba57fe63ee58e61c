#pragma once
// segments: list, get, create, update and delete. Argument records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct SegmentsList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const SegmentsList&) const = default;
};
struct SegmentsGet {
  std::string id;
  bool operator==(const SegmentsGet&) const = default;
};
// `body` stays as typed (text, "@path" or "@-") until it runs.
struct SegmentsCreate {
  std::string name;
  std::optional<std::string> body;
  bool operator==(const SegmentsCreate&) const = default;
};
struct SegmentsUpdate {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool operator==(const SegmentsUpdate&) const = default;
};
struct SegmentsDelete {
  std::string id;
  bool operator==(const SegmentsDelete&) const = default;
};
using SegmentsCommand = std::variant<SegmentsList, SegmentsGet, SegmentsCreate, SegmentsUpdate, SegmentsDelete>;

// The declaration of `segments` and its five subcommands. Each sends one request under
// "/api/websites/{website}/segments" and prints the answer: a heading with field lines or
// a table (cells only from string members) on standard error, or with --json the answer
// (a deletion: {"deleted": true, "id": ...}) on standard output. A created segment is of
// the type "filter". A body that cannot be read, or is not exactly one JSON value
// ("Invalid JSON body: ..."), fails before anything is sent.
const Unit<SegmentsCommand>& describe(tag<SegmentsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<SegmentsCommand>) { return "segments"; }

}  // namespace vaxtel::cli
