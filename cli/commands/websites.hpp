#pragma once
// websites: list, get, create, update, delete, reset, transfer, export and reports.
// Argument records, definitions and reading.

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
struct WebsitesList {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  std::optional<std::string> query;
  std::optional<std::string> order_by;
  bool operator==(const WebsitesList&) const = default;
};
struct WebsitesGet {
  std::string id;
  bool operator==(const WebsitesGet&) const = default;
};
struct WebsitesCreate {
  std::string name;
  std::string domain;
  std::optional<std::string> share_id;
  std::optional<std::string> team_id;
  bool operator==(const WebsitesCreate&) const = default;
};
struct WebsitesUpdate {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> domain;
  std::optional<std::string> share_id;
  bool operator==(const WebsitesUpdate&) const = default;
};
struct WebsitesDelete {
  std::string id;
  bool operator==(const WebsitesDelete&) const = default;
};
struct WebsitesReset {
  std::string id;
  bool yes = false;
  bool operator==(const WebsitesReset&) const = default;
};
struct WebsitesTransfer {
  std::string id;
  std::optional<std::string> user_id;
  std::optional<std::string> team_id;
  bool operator==(const WebsitesTransfer&) const = default;
};
struct WebsitesExport {
  std::string id;
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const WebsitesExport&) const = default;
};
struct WebsitesReports {
  std::string id;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const WebsitesReports&) const = default;
};
using WebsitesCommand = std::variant<WebsitesList, WebsitesGet, WebsitesCreate, WebsitesUpdate, WebsitesDelete,
                                     WebsitesReset, WebsitesTransfer, WebsitesExport, WebsitesReports>;

// Adds the nine subcommands to `websites`; cannot fail.
argparse::Command build_websites_commands(argparse::Command websites);

// Reads the matches of `websites`; fails with a missing-subcommand, invalid-subcommand or
// missing-argument error when they disagree with the definition.
Result<WebsitesCommand, argparse::ReadError> parse_websites_command(argparse::Matches& matches);

}  // namespace vaxtel::cli
