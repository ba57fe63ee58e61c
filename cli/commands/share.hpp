#pragma once
// share: list, create, get and delete of public share links. Argument records,
// definitions and reading.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// `page` and `page_size` are always present after a parse (defaults 1 and 25).
struct ShareList {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const ShareList&) const = default;
};
struct ShareCreate {
  std::string name;
  bool operator==(const ShareCreate&) const = default;
};
// `share_id` is the link's slug.
struct ShareGet {
  std::string share_id;
  bool operator==(const ShareGet&) const = default;
};
// `id` is the link's id (not the slug); the command refuses to revoke without `yes`.
struct ShareDelete {
  std::string id;
  bool yes = false;
  bool operator==(const ShareDelete&) const = default;
};
using ShareCommand = std::variant<ShareList, ShareCreate, ShareGet, ShareDelete>;

// Adds list, create, get and delete to `share`; cannot fail.
argparse::Command build_share_commands(argparse::Command share);

// Reads the matches of `share`; fails with a missing-subcommand, invalid-subcommand or
// missing-argument error when they disagree with the definition.
Result<ShareCommand, argparse::ReadError> parse_share_command(argparse::Matches& matches);

}  // namespace vaxtel::cli
