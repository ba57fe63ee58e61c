#pragma once
// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
// Argument records, their declaration, and the summary lines with the change against the
// previous period.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <string_view>

#include "api/stats.hpp"
#include "cli/group.hpp"
#include "cli/style.hpp"

namespace vaxtel::cli {

// `filters.url` is the page-URL filter, never the server URL (which stays in `Cli`).
struct StatsSummary {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  bool compare = false;
  api::SummaryFilters filters;
  bool operator==(const StatsSummary&) const = default;
};
struct StatsActive {
  bool operator==(const StatsActive&) const = default;
};
struct StatsPageviews {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> period;
  std::string unit = "day";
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
using StatsCommand = std::variant<StatsSummary, StatsActive, StatsPageviews, StatsMetrics, StatsBreakdown, StatsValues,
                                  StatsRange, StatsRealtime>;

// The declaration of `stats` and its eight subcommands: each reads one website's
// statistics over a time range and prints them as headings, field lines and tables or,
// with --json, as one JSON document on standard output. A date expression that does not
// resolve fails with its message before anything is sent.
const Unit<StatsCommand>& describe(tag<StatsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<StatsCommand>) { return "stats"; }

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

}  // namespace vaxtel::cli
