#pragma once
// replays: list. Argument record, definition, reading, the command itself, and the replay
// printer the sessions commands share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli {

// Dates stay as typed; `page` and `page_size` are always present after a parse.
struct ReplaysList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> page_size;
  bool operator==(const ReplaysList&) const = default;
};
using ReplaysCommand = std::variant<ReplaysList>;

// Adds list to `replays`; cannot fail.
argparse::Command build_replays_commands(argparse::Command replays);

// Reads the matches of `replays`; fails with a missing-subcommand or invalid-subcommand
// error when they disagree with the definition.
Result<ReplaysCommand, argparse::ReadError> parse_replays_command(argparse::Matches& matches);

// Lists the replays of website `website_id` over the time range of `command` (resolved
// against `now`), with "page" and "pageSize" when present, and prints them with
// print_replays. Fails with Other for a date that does not resolve (nothing sent) and
// with Api when the request fails (nothing printed).
Result<void, CliError> run_replays_command(const api::ApiClient& client, const ReplaysCommand& command,
                                          const std::string& website_id, OutputMode mode, Output& out,
                                          const Clock& now = system_now);

// Prints the replays in `response` (its "data" array, or `response` itself when it is an
// array; anything else is an empty list), each with its playback link
// "{base_url}/websites/{website_id}/replays/{id}". JSON mode: the list alone on standard
// output, each object with a string "id" given a "playbackUrl" member. Human mode: a
// heading and six field lines per replay on standard error. Cannot fail.
void print_replays(const nlohmann::json& response, std::string_view base_url, std::string_view website_id,
                   OutputMode mode, Output& out);

}  // namespace vaxtel::cli
