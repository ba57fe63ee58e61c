#pragma once
// replays: list. Argument record, its declaration, the replay printer, and the view of
// one session's replays that the sessions group declares.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "cli/group.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli {

struct Context;
struct SessionsReplays;

// Dates stay as typed.
struct ReplaysList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const ReplaysList&) const = default;
};
using ReplaysCommand = std::variant<ReplaysList>;

// The declaration of `replays` with list: the replays of the website over the time range
// (page and page size sent), printed with print_replays. A date that does not resolve
// fails with its message before anything is sent.
const Unit<ReplaysCommand>& describe(tag<ReplaysCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<ReplaysCommand>) { return "replays"; }

// Prints the replays in `response` (its "data" array, or `response` itself when it is an
// array; anything else is an empty list), each with its playback link
// "{base_url}/websites/{website_id}/replays/{id}". With --json: the list alone on standard
// output, each object with a string "id" given a "playbackUrl" member. Human mode: a
// heading and six field lines per replay on standard error. Cannot fail.
void print_replays(const nlohmann::json& response, std::string_view base_url, std::string_view website_id, Output& out);

// `sessions replays`: the replays of one session over the time range of its optional
// dates (the last 24 hours without a start), printed with print_replays. A date that does
// not resolve fails with its message before anything is sent.
Result<void, CliError> run_session_replays(const SessionsReplays& args, Context& ctx);

}  // namespace vaxtel::cli
