#pragma once
// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
// Argument records, definitions, reading, and the command with its summary lines.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <string_view>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"
#include "cli/style.hpp"

namespace vaxtel::cli {

// `url` here is the page-URL filter, never the server URL (which stays in `Cli`).
struct StatsSummary {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  bool compare = false;
  std::optional<std::string> url;
  std::optional<std::string> referrer;
  std::optional<std::string> os;
  std::optional<std::string> browser;
  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> city;
  std::optional<std::string> title;
  bool operator==(const StatsSummary&) const = default;
};
struct StatsActive {
  bool operator==(const StatsActive&) const = default;
};
// `unit` is always present after a parse (default "day").
struct StatsPageviews {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::string unit;
  std::optional<std::string> tz;
  std::optional<std::string> url;
  std::optional<std::string> referrer;
  bool operator==(const StatsPageviews&) const = default;
};
// `metric_type` is kept as typed; aliases are mapped by the stats command.
struct StatsMetrics {
  std::string metric_type;
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::string> url;
  std::optional<std::string> referrer;
  std::optional<std::string> country;
  std::optional<std::int64_t> limit;
  bool operator==(const StatsMetrics&) const = default;
};
struct StatsBreakdown {
  std::string breakdown_type;
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::optional<std::int64_t> limit;
  bool operator==(const StatsBreakdown&) const = default;
};
struct StatsValues {
  std::string metric_type;
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const StatsValues&) const = default;
};
struct StatsRange {
  bool operator==(const StatsRange&) const = default;
};
struct StatsRealtime {
  bool operator==(const StatsRealtime&) const = default;
};
using StatsCommand = std::variant<StatsSummary, StatsActive, StatsPageviews, StatsMetrics, StatsBreakdown,
                                  StatsValues, StatsRange, StatsRealtime>;

// Adds the eight subcommands to `stats`; cannot fail.
argparse::Command build_stats_commands(argparse::Command stats);

// Reads the matches of `stats`; fails with a missing-subcommand, invalid-subcommand or
// missing-argument error when they disagree with the definition.
Result<StatsCommand, argparse::ReadError> parse_stats_command(argparse::Matches& matches);

// The server's name for the metric type `metric_type` as typed: "url", "page" and "pages"
// give "path", "host" gives "hostname", "referer" gives "referrer"; any other text (other
// casings and surrounding blanks included) comes back unchanged. Cannot fail.
std::string normalize_metric_type(std::string_view metric_type);

// Which way a counter moved against the previous period; it picks the colour.
enum class ChangeDirection { Up, Down, Flat };

struct StatChange {
  // "+20%", "-100%", "0%": whole percent rounded half to even; "-0%" when a fall rounds to
  // zero, "+0%" for a rise that does.
  std::string text;
  ChangeDirection direction;
  bool operator==(const StatChange&) const = default;
};

// The change of `value` against `previous`: none when `previous` is absent or 0, else the
// percentage (value - previous) / previous * 100, the difference taken exactly (no 64-bit
// overflow for any two counters) and the direction following its sign. Cannot fail.
std::optional<StatChange> stat_change(std::int64_t value, std::optional<std::int64_t> previous);

// One summary line: "  {label}: {value}" with the label bold, then " (+20%) " (green),
// " (-5%) " (red) or " (0%) " (plain) when `stat_change` gives a change, and a line feed.
// Cannot fail.
std::string render_stat_with_change(std::string_view label, std::int64_t value, std::optional<std::int64_t> previous,
                                    const Style& style);

// Runs one stats subcommand for the website `website_id`: resolves its time range against
// `now` (summary, pageviews, metrics, breakdown, values), sends its one request and prints
// the answer through `out`, as headings, field lines and tables or, in Json mode, as one
// pretty JSON document on standard output. Fails, with nothing printed, with Other and the
// date message when a date expression does not resolve (nothing sent), and with Api
// holding the client's error unchanged (an id of "", "." or "..", no credential, a
// refused credential, an error status, a transport failure, an answer that does not decode).
Result<void, CliError> run_stats_command(const api::ApiClient& client, const StatsCommand& command,
                                         std::string_view website_id, OutputMode mode, Output& out,
                                         const Clock& now = system_now);

}  // namespace vaxtel::cli
