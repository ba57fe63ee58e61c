#pragma once
// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
// Argument records, definitions and reading.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "argparse/definition.hpp"
#include "argparse/matches.hpp"
#include "argparse/reading.hpp"
#include "result.hpp"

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

}  // namespace vaxtel::cli
