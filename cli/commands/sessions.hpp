#pragma once
// sessions: list, get, activity, properties, stats, weekly, replays and data (properties,
// values). Argument records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

// Dates stay as typed; where they are plain fields the command line requires them.
struct SessionsList {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::string> query;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const SessionsList&) const = default;
};
struct SessionsGet {
  std::string session_id;
  bool operator==(const SessionsGet&) const = default;
};
struct SessionsActivity {
  std::string session_id;
  std::string start;
  std::string end;
  bool operator==(const SessionsActivity&) const = default;
};
struct SessionsProperties {
  std::string session_id;
  bool operator==(const SessionsProperties&) const = default;
};
// `url` is the page filter, never the server URL (which stays in `Cli`).
struct SessionsStats {
  std::string start;
  std::string end;
  std::optional<std::string> url;
  std::optional<std::string> country;
  bool operator==(const SessionsStats&) const = default;
};
// `tz` is sent unchecked.
struct SessionsWeekly {
  std::string start;
  std::string end;
  std::string tz;
  bool operator==(const SessionsWeekly&) const = default;
};
struct SessionsReplays {
  std::string session_id;
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const SessionsReplays&) const = default;
};
struct SessionDataProperties {
  std::string start;
  std::string end;
  bool operator==(const SessionDataProperties&) const = default;
};
struct SessionDataValues {
  std::string start;
  std::string end;
  std::optional<std::string> property_name;
  bool operator==(const SessionDataValues&) const = default;
};
using SessionDataCommand = std::variant<SessionDataProperties, SessionDataValues>;

using SessionsCommand = std::variant<SessionsList, SessionsGet, SessionsActivity, SessionsProperties, SessionsStats,
                                     SessionsWeekly, SessionsReplays, SessionDataCommand>;

// The declaration of `sessions` with its eight subcommands (nine views with those of
// `sessions data`). Each resolves its dates (none for get and properties), sends its one
// request and prints the answer: with --json as pretty JSON on standard output; otherwise
// a heading and a table (list; an answer it cannot tabulate goes to standard output as
// JSON), the generic rendering of the answer, or the replay list (replays, see
// print_replays) on standard error. A date expression that does not resolve fails with
// its message before anything is sent.
const Unit<SessionsCommand>& describe(tag<SessionsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<SessionsCommand>) { return "sessions"; }

}  // namespace vaxtel::cli
