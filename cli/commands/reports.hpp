#pragma once
// reports: list, get, create, update, delete and the nine report runners (breakdown,
// funnel, goal, retention, attribution, journey, revenue, utm, performance). Argument
// records and their declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct ReportsList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const ReportsList&) const = default;
};
struct ReportsGet {
  std::string id;
  bool operator==(const ReportsGet&) const = default;
};
// `report_type` is any text; `body` stays as typed (text, "@path" or "@-") until it runs.
struct ReportsCreate {
  std::string report_type;
  std::string name;
  std::optional<std::string> body;
  bool operator==(const ReportsCreate&) const = default;
};
struct ReportsUpdate {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool operator==(const ReportsUpdate&) const = default;
};
struct ReportsDelete {
  std::string id;
  bool operator==(const ReportsDelete&) const = default;
};

// The kinds of report the server runs, in the order of the help.
enum class ReportKind { breakdown, funnel, goal, retention, attribution, journey, revenue, utm, performance };

// One run of a report of kind `K`: its body as typed, read when it runs.
template <ReportKind K>
struct ReportRun {
  std::string body;
  bool operator==(const ReportRun&) const = default;
};
using ReportsBreakdown = ReportRun<ReportKind::breakdown>;
using ReportsFunnel = ReportRun<ReportKind::funnel>;
using ReportsGoal = ReportRun<ReportKind::goal>;
using ReportsRetention = ReportRun<ReportKind::retention>;
using ReportsAttribution = ReportRun<ReportKind::attribution>;
using ReportsJourney = ReportRun<ReportKind::journey>;
using ReportsRevenue = ReportRun<ReportKind::revenue>;
using ReportsUtm = ReportRun<ReportKind::utm>;
using ReportsPerformance = ReportRun<ReportKind::performance>;

using ReportsCommand = std::variant<ReportsList, ReportsGet, ReportsCreate, ReportsUpdate, ReportsDelete,
                                    ReportsBreakdown, ReportsFunnel, ReportsGoal, ReportsRetention, ReportsAttribution,
                                    ReportsJourney, ReportsRevenue, ReportsUtm, ReportsPerformance>;

// The declaration of `reports` and its fourteen subcommands. The five management
// subcommands send one request under "/api/reports" and print the answer: a heading with
// field lines or a table (cells only from string members) on standard error, or with
// --json the answer (a deletion: {"deleted": true, "id": ...}) on standard output. A
// runner posts its body, an object given the website id when it lacks "websiteId", to
// "/api/reports/{kind}" and prints the answer as JSON on standard output in both modes,
// after the heading "Report: {kind}" on standard error without --json. A body that cannot
// be read, or is not exactly one JSON value ("Invalid JSON body: ..."), fails before
// anything is sent.
const Unit<ReportsCommand>& describe(tag<ReportsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<ReportsCommand>) { return "reports"; }

}  // namespace vaxtel::cli
