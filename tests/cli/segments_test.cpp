// The segments declaration: its five subcommands in order with their about texts and
// arguments, the records command lines read into, and the lines the parser refuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/segments.hpp"
#include "tests/cli/command_line.hpp"

// Records name only what a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

using testing::expect_group;
using testing::expect_records;
using testing::expect_refused;
using testing::SubcommandRow;

// Five subcommands are checked in order. Create requires --name, which has no help text, while
// --body stays optional.
TEST(SegmentsDeclaration, SubcommandsInOrderWithTheirArguments) {
  const std::vector<SubcommandRow> rows = {
      {"list", "List segments", {"--page <PAGE> i64 =1", "--page-size <PAGE_SIZE> i64 =25"}},
      {"get", "Get segment details", {"<ID> required [Segment ID]"}},
      {"create", "Create a segment", {"--name <NAME> required", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"update",
       "Update a segment",
       {"<ID> required [Segment ID]", "--name <NAME>", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"delete", "Delete a segment", {"<ID> required [Segment ID]"}},
  };
  // The group's about text is checked with the rows.
  expect_group(describe(tag<SegmentsCommand>{}).command(), "Segment management", rows);
}

// A negative page is accepted in the --page=-1 form, and a lone -- lets an id that starts with a
// dash be read as the id. Empty names and @ bodies are kept as typed.
TEST(SegmentsDeclaration, CommandLinesReadIntoRecords) {
  expect_records<SegmentsCommand>("segments", {
      {"list with the defaults", {"list"}, SegmentsList{.page = 1, .page_size = 25}},
      {"list with paging", {"list", "--page", "3", "--page-size", "100"}, SegmentsList{.page = 3, .page_size = 100}},
      {"list with zero and a negative page", {"list", "--page=-1", "--page-size", "0"},
       SegmentsList{.page = -1, .page_size = 0}},
      {"get with global options around it", {"--json", "get", "s1", "-w", "w9"}, SegmentsGet{"s1"}},
      {"create with a name alone", {"create", "--name", "Mobile"}, SegmentsCreate{.name = "Mobile"}},
      {"create with an @ body kept as typed", {"create", "--name", "", "--body", "@seg.json"},
       SegmentsCreate{.name = "", .body = "@seg.json"}},
      {"update bare", {"update", "s1"}, SegmentsUpdate{.id = "s1"}},
      {"update with standard input", {"update", "s1", "--body", "@-", "--name", "N"},
       SegmentsUpdate{.id = "s1", .name = "N", .body = "@-"}},
      {"delete a dashed id", {"delete", "--", "-s1"}, SegmentsDelete{"-s1"}},
  });
}

// Given as a separate word, -1 is taken for an option, so the parser reports --page as having no
// value. Fractions fail as non-digits, and list has no --query option.
TEST(SegmentsDeclaration, TheParserRefusesBadLines) {
  expect_refused("segments", {
      {"a fraction for a page", {"list", "--page", "1.5"},
       "error: invalid value '1.5' for '--page <PAGE>': invalid digit found in string"},
      {"a negative page as its own word", {"list", "--page", "-1"},
       "error: a value is required for '--page <PAGE>' but none was supplied"},
      {"no search on list", {"list", "--query", "x"}, "error: unexpected argument '--query' found"},
      {"get without an id", {"get"}, "error: the following required arguments were not provided:"},
      {"delete without an id", {"delete"}, "error: the following required arguments were not provided:"},
      {"create without a name", {"create", "--body", "{}"},
       "error: the following required arguments were not provided:"},
      {"a name given twice", {"update", "s1", "--name", "a", "--name", "b"},
       "error: the argument '--name <NAME>' cannot be used multiple times"},
  });
}

}  // namespace
}  // namespace vaxtel::cli
