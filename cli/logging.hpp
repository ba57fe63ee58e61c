#pragma once
// Logging for --verbose: the filter read from SPDLOG_LEVEL, the line layout, and the set-up
// that points every logger of the program at standard error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>
#include <spdlog/details/log_msg.h>

namespace vaxtel::cli {

// The variable the filter is read from.
inline constexpr const char* k_log_filter_variable = "SPDLOG_LEVEL";

enum class LogAnsi { Off, On };

// One entry of the filter: a level for every logger (no target), or for the loggers named
// `target` or below it ("a" covers "a" and "a::b", not "ab").
struct LogDirective {
  std::optional<std::string> target;
  spdlog::level::level_enum level = spdlog::level::trace;

  bool operator==(const LogDirective&) const = default;
};

struct LogFilter {
  std::vector<LogDirective> directives;

  // The level for the logger `name`: the directive with the longest matching target wins,
  // then a directive without target; with no match, off.
  spdlog::level::level_enum level_for(std::string_view name) const;

  bool operator==(const LogFilter&) const = default;
};

// Reads the filter variable's value (nullopt when unset). Entries are split at ",", empty
// ones skipped, and each is `level`, `target` (every level) or `target=level`, with levels
// trace, debug, info, warn, error, off in any case. An unset or non-UTF-8 value, or one with
// any entry that doesn't parse, gives the single directive "debug"; an empty value (or only
// commas) gives no directives, which lets nothing through.
LogFilter parse_log_filter(const std::optional<std::string>& value);

// ANSI colouring of log lines: on unless `no_color` (NO_COLOR) is set, UTF-8 and non-empty.
LogAnsi decide_log_ansi(const std::optional<std::string>& no_color);

// One log line: "2026-12-14T14:12:28.123456Z DEBUG vaxtel_api::client: message\n" (UTC
// time with microseconds, the level right-aligned in five capitals, the logger's name).
// Controls in the message other than line feed and tab are shown escaped.
std::string format_log_line(const spdlog::details::log_msg& message, LogAnsi ansi);

// Points every logger the program has (the client library's included) at one standard-error
// sink with the layout above and sets each one's level from `filter`. Called once, at
// start-up, only with --verbose.
void install_logging(const LogFilter& filter, LogAnsi ansi);

// As above, writing to `sink` instead of standard error.
void install_logging(const LogFilter& filter, LogAnsi ansi, const spdlog::sink_ptr& sink);

}  // namespace vaxtel::cli
