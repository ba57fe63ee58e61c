// The reports declaration: its fourteen subcommands in order with their about texts and
// arguments, the records command lines read into, and the lines the parser refuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/reports.hpp"
#include "tests/cli/command_line.hpp"

// Records name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using testing::expect_group;
using testing::expect_records;
using testing::expect_refused;
using testing::SubcommandRow;

// Fourteen subcommands are checked in order. List pages are i64 with defaults 1 and 25, create
// needs --type and --name but not --body, update takes no --type, and the nine report runners
// share one required --body.
TEST(ReportsDeclaration, SubcommandsInOrderWithTheirArguments) {
  // One string serves every runner row, so all nine must declare --body identically, help text
  // included.
  const std::string body = "--body <BODY> required [Report body JSON or @file.json]";
  const std::vector<SubcommandRow> rows = {
      {"list", "List reports", {"--page <PAGE> i64 =1", "--page-size <PAGE_SIZE> i64 =25"}},
      {"get", "Get report details", {"<ID> required [Report ID]"}},
      {"create",
       "Create a report",
       {"--type <REPORT_TYPE> required [Report type]", "--name <NAME> required [Report name]",
        "--body <BODY> [Report body JSON or @file.json]"}},
      {"update",
       "Update a report",
       {"<ID> required [Report ID]", "--name <NAME>", "--body <BODY> [Report body JSON or @file.json]"}},
      {"delete", "Delete a report", {"<ID> required [Report ID]"}},
      {"breakdown", "Run a breakdown report", {body}},
      {"funnel", "Run a funnel report", {body}},
      {"goal", "Run a goals report", {body}},
      {"retention", "Run a retention report", {body}},
      {"attribution", "Run an attribution report", {body}},
      {"journey", "Run a journey report", {body}},
      {"revenue", "Run a revenue report", {body}},
      {"utm", "Run a UTM report", {body}},
      {"performance", "Run a performance (web vitals) report", {body}},
  };
  // The group's own about text is checked along with the rows.
  expect_group(describe(tag<ReportsCommand>{}).command(), "Report management and generation", rows);
}

// Values are stored as typed, without checks: page 0, a size of -5 given with =, an empty name, an
// unknown report type, and @ bodies, which stay as text rather than being read. Global options
// such as --json and -w may come before or after the subcommand without changing the record.
TEST(ReportsDeclaration, CommandLinesReadIntoRecords) {
  expect_records<ReportsCommand>("reports", {
      {"list with the defaults", {"list"}, ReportsList{.page = 1, .page_size = 25}},
      {"list with paging", {"list", "--page", "3", "--page-size", "100"}, ReportsList{.page = 3, .page_size = 100}},
      {"list with zero and a negative size", {"list", "--page", "0", "--page-size=-5"},
       ReportsList{.page = 0, .page_size = -5}},
      {"list with global options after it", {"list", "--json", "-w", "w9"}, ReportsList{.page = 1, .page_size = 25}},
      {"get", {"get", "42"}, ReportsGet{"42"}},
      {"create without a body", {"create", "--type", "funnel", "--name", "Signups"},
       ReportsCreate{.report_type = "funnel", .name = "Signups"}},
      {"create keeps any type and an @ body as typed", {"create", "--name", "", "--type", "no such kind", "--body", "@r.json"},
       ReportsCreate{.report_type = "no such kind", .name = "", .body = "@r.json"}},
      {"update bare", {"update", "42"}, ReportsUpdate{.id = "42"}},
      {"update everything", {"update", "42", "--name", "N", "--body", "@-"},
       ReportsUpdate{.id = "42", .name = "N", .body = "@-"}},
      {"delete", {"delete", "r 1"}, ReportsDelete{"r 1"}},
      {"breakdown", {"breakdown", "--body", "{}"}, ReportsBreakdown{"{}"}},
      {"funnel", {"funnel", "--body", ""}, ReportsFunnel{""}},
      {"goal", {"goal", "--body", "[1]"}, ReportsGoal{"[1]"}},
      {"retention", {"retention", "--body=@-"}, ReportsRetention{"@-"}},
      {"attribution", {"attribution", "--body", "null"}, ReportsAttribution{"null"}},
      {"journey", {"journey", "--body", "@j.json"}, ReportsJourney{"@j.json"}},
      {"revenue", {"revenue", "--body", "x"}, ReportsRevenue{"x"}},
      {"utm", {"utm", "--body", "@u.json"}, ReportsUtm{"@u.json"}},
      {"performance", {"--json", "performance", "--body", "7"}, ReportsPerformance{"7"}},
  });
}

// These refusals come from the parser itself: a non-digit page, a missing id, name or body, --type
// on update, --body given twice, and an unknown subcommand such as cohort.
TEST(ReportsDeclaration, TheParserRefusesBadLines) {
  expect_refused("reports", {
      {"a page that is no number", {"list", "--page", "two"},
       "error: invalid value 'two' for '--page <PAGE>': invalid digit found in string"},
      {"get without an id", {"get"}, "error: the following required arguments were not provided:"},
      {"create without a name", {"create", "--type", "funnel"},
       "error: the following required arguments were not provided:"},
      {"a type for update", {"update", "42", "--type", "funnel"}, "error: unexpected argument '--type' found"},
      {"a runner without a body", {"utm"}, "error: the following required arguments were not provided:"},
      {"a body given twice", {"goal", "--body", "{}", "--body", "[]"},
       "error: the argument '--body <BODY>' cannot be used multiple times"},
      {"a kind that is not one", {"cohort", "--body", "{}"}, "error: unrecognized subcommand 'cohort'"},
  });
}

}  // namespace
}  // namespace vaxtel::cli
