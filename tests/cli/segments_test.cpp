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

using testing::own_args;
using testing::read_line;

TEST(SegmentsDeclaration, SubcommandsInOrderWithTheirArguments) {
  struct Row {
    std::string name;
    std::string about;
    std::vector<std::string> args;
  };
  const std::vector<Row> rows = {
      {"list", "List segments", {"--page <PAGE> i64 =1", "--page-size <PAGE_SIZE> i64 =25"}},
      {"get", "Get segment details", {"<ID> required [Segment ID]"}},
      {"create", "Create a segment", {"--name <NAME> required", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"update",
       "Update a segment",
       {"<ID> required [Segment ID]", "--name <NAME>", "--body <BODY> [Segment body JSON or @file.json]"}},
      {"delete", "Delete a segment", {"<ID> required [Segment ID]"}},
  };
  const argparse::Command segments = describe(tag<SegmentsCommand>{}).command();
  EXPECT_EQ(segments.about(), "Segment management");
  EXPECT_EQ(segments.after_help(), "");
  EXPECT_TRUE(segments.requires_subcommand());
  EXPECT_TRUE(segments.shows_help_when_bare());
  ASSERT_EQ(segments.subcommands().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const argparse::Command& sub = segments.subcommands()[i];
    EXPECT_EQ(sub.name(), rows[i].name);
    EXPECT_EQ(sub.about(), rows[i].about);
    EXPECT_EQ(sub.after_help(), "");
    EXPECT_EQ(own_args(sub), rows[i].args);
  }
}

TEST(SegmentsDeclaration, CommandLinesReadIntoRecords) {
  struct Case {
    std::string name;
    std::vector<std::string> words;  // after "segments"
    SegmentsCommand want;
  };
  const std::vector<Case> cases = {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"segments"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto line = read_line(words);
    ASSERT_TRUE(line.cli) << line.text;
    EXPECT_TRUE(line.cli->command == Commands{c.want});
  }
}

TEST(SegmentsDeclaration, TheParserRefusesBadLines) {
  struct Case {
    std::string name;
    std::vector<std::string> words;  // after "segments"
    std::string first_line;
  };
  const std::vector<Case> cases = {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"segments"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto line = read_line(words);
    ASSERT_FALSE(line.cli);
    EXPECT_EQ(line.exit_code, 2);
    EXPECT_EQ(line.text.substr(0, line.text.find('\n')), c.first_line) << line.text;
  }
}

}  // namespace
}  // namespace vaxtel::cli
