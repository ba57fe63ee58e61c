// What the boards command does without a server: the widget catalogue and its JSON
// form, the board-document steps (reading, the description, the checks with their four
// messages), the splitting of a --with list, and the refusal of a server subcommand run
// without a client.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/commands/boards.hpp"
#include "tests/cli/command_outcome.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::cli {
namespace {

using nlohmann::json;
using testing::outcome;

// Checks the offline parts of the boards command, one table of cases per test, each case run under
// SCOPED_TRACE so a failure names it. find_widget and widget_to_json are tested over the fixed
// widget_catalog. parse_board_body reads a document from inline text, a file or a stream.
// ensure_board_description and validate_board work on an already parsed json value.
// split_component_list cuts a --with list, and run_command refuses server subcommands. Results are
// compared through testing::outcome, which turns a Result into one string such as "ok" or "Other:
// ...".
TEST(WidgetCatalog, FindsATypeOnlyByItsExactName) {
  struct Case {
    std::string type;
    bool found;
  };
  // The lookup is plain string equality: a different case, a leading or trailing blank, an inner
  // blank, the empty string and a prefix of a real name all miss.
  const std::vector<Case> cases = {
      {"MetricsTable", true}, {"TextBlock", true},      {"metricstable", false}, {" MetricsTable", false},
      {"MetricsTable ", false}, {"Metrics table", false}, {"", false},            {"Metrics", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.type + "'");
    const WidgetSpec* widget = find_widget(c.type);
    // ASSERT ends the whole test at the first case whose found/not-found answer is wrong. The null
    // check below keeps a missing widget from being dereferenced.
    ASSERT_EQ(widget != nullptr, c.found);
    if (widget != nullptr) {
      EXPECT_EQ(widget->type, c.type);
      // Addresses are compared: the pointer must be the address of the catalogue's own element,
      // found here by a separate linear search.
      EXPECT_EQ(widget, &*std::find_if(widget_catalog.begin(), widget_catalog.end(),
                                       [&](const WidgetSpec& w) { return w.type == c.type; }))
          << "a reference into the catalogue, not a copy";
    }
  }
  // Pins MetricsTable's position in the catalogue to index 2, the third entry, as the ordered type
  // list further down also requires.
  EXPECT_EQ(find_widget("MetricsTable"), &widget_catalog[2]);
}

TEST(WidgetCatalog, EntriesAsJson) {
  // Compared as json values, so key order in the literal does not matter. A prop with no choices
  // still carries an empty "options" array, and its default is an empty string, not null.
  EXPECT_EQ(widget_to_json(*find_widget("TextBlock")),
            json::parse(R"({"category":"content","description":"Free-form text / markdown","name":"Text",
                            "props":[{"default":"","kind":"textarea","name":"text","options":[]}],
                            "type":"TextBlock","websiteOnly":false})"));
  // A widget without props must still have a "props" key, holding an empty array rather than null
  // or nothing.
  const json world_map = widget_to_json(*find_widget("WorldMap"));
  ASSERT_TRUE(world_map.contains("props"));
  EXPECT_EQ(world_map["props"], json::array());
  const json table = widget_to_json(*find_widget("MetricsTable"));
  // The second prop of MetricsTable is the limit select; both its default and its options are
  // strings, not numbers.
  EXPECT_EQ(table["props"][1], json::parse(R"({"default":"10","kind":"select","name":"limit",
                                                "options":["5","10","20","50"]})"));
  // Only the option count and the default of the first prop are pinned here, not the option values
  // themselves.
  EXPECT_EQ(table["props"][0]["options"].size(), 19u);
  EXPECT_EQ(table["props"][0]["default"], "path");

  std::vector<std::string> types;
  std::vector<std::string> website_only;
  for (const WidgetSpec& widget : widget_catalog) {
    types.emplace_back(widget.type);
    // The flag is read from the JSON form, so this also checks how widget_to_json renders it; only
    // a JSON true counts.
    if (widget_to_json(widget)["websiteOnly"] == true) website_only.emplace_back(widget.type);
  }
  // The catalogue's iteration order is part of what is tested, not just its contents.
  EXPECT_EQ(types, (std::vector<std::string>{"WebsiteMetricsBar", "WebsiteChart", "MetricsTable", "WorldMap",
                                             "WeeklyTraffic", "EventsChart", "TextBlock"}));
  EXPECT_EQ(website_only, std::vector<std::string>{"EventsChart"});
}

// A body starting with @ names a file, "@-" names the stream passed in, and anything else is the
// JSON itself; the stream is an istringstream holding each case's standard input.
TEST(BoardDocument, ReadsOneJsonValueFromTheOptionAFileOrStandardInput) {
  test::TestHome home;
  const auto file = home.home() / "b.json";
  // The trailing newline in the file must be accepted, since the expected document has none.
  test::write_file(file, "{\"name\":\"From file\"}\n");
  const auto bom = home.home() / "bom.json";
  // This file is read byte for byte: its leading bytes are not skipped, so the byte-order mark
  // case expects a failure at column 1.
  test::write_file(bom, "\xEF\xBB\xBF{}");
  // Never created, so reading it gives the system's missing-file text after the path.
  const std::string missing = (home.home() / "nope.json").string();
  struct Case {
    std::string name;
    std::string body;
    std::string stdin_text;
    std::string want;  // the document as compact JSON, or the error
  };
  // Blanks around inline JSON are accepted. Any text after the value, a // comment included, is
  // refused at the column after the value. Empty standard input fails at column 0. Every failure
  // is an Other error whose text starts with "Invalid board JSON" or "Cannot read".
  const std::vector<Case> cases = {
      {"inline with blanks around", " {\"a\":1}\n", "", "{\"a\":1}"},
      {"a bare string", "\"x\"", "", "\"x\""},
      {"a file", fmt::format("@{}", file.string()), "", "{\"name\":\"From file\"}"},
      {"standard input", "@-", "[1]", "[1]"},
      {"trailing text", "{} x", "", "Other: Invalid board JSON: trailing characters at line 1 column 4"},
      {"empty standard input", "@-", "", "Other: Invalid board JSON: EOF while parsing a value at line 1 column 0"},
      {"a comment", "{} // no", "", "Other: Invalid board JSON: trailing characters at line 1 column 4"},
      {"byte-order mark", fmt::format("@{}", bom.string()), "", "Other: Invalid board JSON: expected value at line 1 column 1"},
      {"missing file", fmt::format("@{}", missing), "",
       fmt::format("Other: Cannot read {}: No such file or directory", missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.stdin_text);
    // The stream is consumed only for "@-"; in every other case stdin_text is empty and unused.
    auto got = parse_board_body(c.body, in);
    if (got) {
      // dump() writes compact JSON with no spaces, which is the form the expected text is written
      // in.
      EXPECT_EQ(got->dump(), c.want);
    } else {
      // The error is moved out of the failed result before outcome() formats it.
      EXPECT_EQ(outcome(std::move(got).error()), c.want);
    }
  }
}

// A description is inserted as an empty string only when the value is an object lacking that exact
// key. An existing one is kept whatever its value (null, a number, an empty string), and arrays,
// strings and null pass through untouched.
TEST(BoardDocument, DescriptionIsAddedOnlyToAnObjectWithoutOne) {
  struct Case {
    std::string document;
    std::string want;
  };
  // The key match is case-sensitive: "Description" does not count, so an empty "description" is
  // added beside it. Dumped with sorted keys, the capital D comes first.
  const std::vector<Case> cases = {
      {R"({"name":"B"})", R"({"description":"","name":"B"})"},
      {R"({"description":null})", R"({"description":null})"},
      {R"({"description":7})", R"({"description":7})"},
      {R"({"description":""})", R"({"description":""})"},
      {R"({"Description":"x"})", R"({"Description":"x","description":""})"},
      {"[]", "[]"},
      {"\"text\"", "\"text\""},
      {"null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    json document = json::parse(c.document);
    ensure_board_description(document);
    // Compared as dumped text, so the sorted key order of the output is checked along with the
    // content.
    EXPECT_EQ(document.dump(), c.want);
  }
}

// The four messages, as the user sees them.
std::string no_type(int i, int j) {
  // Indexes are array positions that count skipped entries, e.g. no_type(1, 1) gives
  // "rows[1].columns[1].component has no 'type' " followed by the hint.
  return "rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "].component has no 'type' \xE2\x80\x94 run `vaxtel boards components`";
}
std::string unknown(const std::string& type, int i, int j) {
  // The type is quoted exactly as written, blanks and all; unknown("", 0, 0) gives "unknown widget
  // '' at rows[0].columns[0]" followed by the hint.
  return "unknown widget '" + type + "' at rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "] \xE2\x80\x94 run `vaxtel boards components` to list valid widgets (or pass --no-validate)";
}
std::string not_a_string(int i, int j) {
  // This message carries no value, only the place, because the value is not a string.
  return "MetricsTable props.type must be a string at rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "] \xE2\x80\x94 run `vaxtel boards components MetricsTable`";
}
std::string bad_metric(const std::string& type, int i, int j) {
  // The metric is quoted as written, never mapped or trimmed, so "URL" and "path " appear in the
  // message unchanged.
  return "MetricsTable props.type '" + type + "' is not a valid metric type at rows[" + std::to_string(i) +
         "].columns[" + std::to_string(j) + "] \xE2\x80\x94 run `vaxtel boards components MetricsTable`";
}

// A document whose only row holds one column with `component` (JSON text).
std::string one(const std::string& component) {
  // The component is pasted in as raw JSON text, so it must itself be valid JSON; one("{}") gives
  // {"parameters":{"rows":[{"columns":[{"component":{}}]}]}}.
  return R"({"parameters":{"rows":[{"columns":[{"component":)" + component + "}]}]}}";
}

// The check walks parameters.rows, then each row's columns, and stops at the first fault; anything
// not shaped as expected is skipped silently rather than reported.
TEST(BoardDocument, ChecksReportTheFirstFaultInRowMajorOrder) {
  struct Case {
    std::string name;
    std::string document;
    std::string want;  // "" when the check passes
  };
  // Fault A: the component has no string type. Fault B: the type is not in the catalogue. Only for
  // MetricsTable, fault C: props.type is neither absent, null nor a string. Fault D: props.type is
  // a string that is not a metric type, where url, page, pages, host and referer are accepted too.
  // Props that are missing or not an object pass, and other widgets' props are never looked at.
  const std::vector<Case> cases = {
      // Shapes that are not looked into.
      {"an array", "[1]", ""},
      {"a string", "\"x\"", ""},
      {"a number", "5", ""},
      {"true", "true", ""},
      {"null", "null", ""},
      {"no parameters", R"({"name":"B"})", ""},
      {"parameters a string", R"({"parameters":"x"})", ""},
      {"parameters without rows", R"({"parameters":{"websiteId":"w"}})", ""},
      {"rows an object", R"({"parameters":{"rows":{"columns":[{"component":{}}]}}})", ""},
      {"rows empty", R"({"parameters":{"rows":[]}})", ""},
      {"row without columns", R"({"parameters":{"rows":[{"id":"r1"}]}})", ""},
      {"row a number", R"({"parameters":{"rows":[3]}})", ""},
      {"columns an object", R"({"parameters":{"rows":[{"columns":{"component":{}}}]}})", ""},
      {"column a number", R"({"parameters":{"rows":[{"columns":[7]}]}})", ""},
      {"column without component", R"({"parameters":{"rows":[{"columns":[{"size":4}]}]}})", ""},
      // Components that pass.
      {"every catalogue widget",
       R"({"parameters":{"rows":[{"columns":[{"component":{"type":"WebsiteMetricsBar"}},
          {"component":{"type":"WebsiteChart"}},{"component":{"type":"WorldMap"}}]},
          {"columns":[{"component":{"type":"WeeklyTraffic"}},{"component":{"type":"EventsChart"}},
          {"component":{"type":"MetricsTable"}},{"component":{"type":"TextBlock"}}]}]}})",
       ""},
      {"TextBlock with any props", one(R"({"type":"TextBlock","props":{"text":5,"type":"nonsense"}})"), ""},
      {"MetricsTable without props", one(R"({"type":"MetricsTable"})"), ""},
      {"MetricsTable props not an object", one(R"({"type":"MetricsTable","props":"path"})"), ""},
      {"MetricsTable props without type", one(R"({"type":"MetricsTable","props":{"limit":7}})"), ""},
      {"MetricsTable type null", one(R"({"type":"MetricsTable","props":{"type":null}})"), ""},
      {"MetricsTable type channel", one(R"({"type":"MetricsTable","props":{"type":"channel"}})"), ""},
      {"alias url", one(R"({"type":"MetricsTable","props":{"type":"url"}})"), ""},
      {"alias page", one(R"({"type":"MetricsTable","props":{"type":"page"}})"), ""},
      {"alias pages", one(R"({"type":"MetricsTable","props":{"type":"pages"}})"), ""},
      {"alias host", one(R"({"type":"MetricsTable","props":{"type":"host"}})"), ""},
      {"alias referer", one(R"({"type":"MetricsTable","props":{"type":"referer"}})"), ""},
      // A: no type.
      {"component null", one("null"), no_type(0, 0)},
      {"component empty", one("{}"), no_type(0, 0)},
      {"component a string", one(R"("TextBlock")"), no_type(0, 0)},
      {"type a number", one(R"({"type":5})"), no_type(0, 0)},
      {"type null", one(R"({"type":null})"), no_type(0, 0)},
      // B: not in the catalogue, quoted as written.
      {"wrong case", one(R"({"type":"Metricstable"})"), unknown("Metricstable", 0, 0)},
      {"blank before", one(R"({"type":" TextBlock"})"), unknown(" TextBlock", 0, 0)},
      {"empty type", one(R"({"type":""})"), unknown("", 0, 0)},
      // C: props.type neither null nor a string.
      {"metric a number", one(R"({"type":"MetricsTable","props":{"type":3}})"), not_a_string(0, 0)},
      {"metric a boolean", one(R"({"type":"MetricsTable","props":{"type":false}})"), not_a_string(0, 0)},
      {"metric an array", one(R"({"type":"MetricsTable","props":{"type":["path"]}})"), not_a_string(0, 0)},
      // D: not a metric type, quoted as written rather than mapped.
      {"metric in capitals", one(R"({"type":"MetricsTable","props":{"type":"URL"}})"), bad_metric("URL", 0, 0)},
      {"metric capitalised", one(R"({"type":"MetricsTable","props":{"type":"Path"}})"), bad_metric("Path", 0, 0)},
      {"metric empty", one(R"({"type":"MetricsTable","props":{"type":""}})"), bad_metric("", 0, 0)},
      {"metric with a blank", one(R"({"type":"MetricsTable","props":{"type":"path "}})"), bad_metric("path ", 0, 0)},
      // Places and order.
      {"third column of the second row",
       R"({"parameters":{"rows":[{"columns":[]},{"columns":[{"component":{"type":"WorldMap"}},{"size":1},
          {"component":{"type":"Nope"}}]}]}})",
       unknown("Nope", 1, 2)},
      {"indexes count the rows and columns skipped",
       R"({"parameters":{"rows":[5,{"columns":[4,{"component":{}}]}]}})", no_type(1, 1)},
      {"only the first of two faults",
       R"({"parameters":{"rows":[{"columns":[{"component":{"type":"TextBlock"}},{"component":{"type":"X"}}]},
          {"columns":[{"component":null}]}]}})",
       unknown("X", 0, 1)},
      {"a later row's fault after a good row",
       R"({"parameters":{"rows":[{"columns":[{"component":{"type":"TextBlock"}}]},
          {"columns":[{"component":{"type":"MetricsTable","props":{"type":"pagez"}}}]}]}})",
       bad_metric("pagez", 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held const and also copied, so the check is shown to leave the value unchanged.
    const json document = json::parse(c.document);
    const json before = document;
    const auto checked = validate_board(document);
    // An empty expected text means the check passes; every fault comes back as an Other error
    // carrying its message.
    EXPECT_EQ(outcome(checked), c.want.empty() ? "ok" : "Other: " + c.want);
    EXPECT_EQ(document, before) << "the check changes nothing";
  }
}

// Each comma cuts the text. Every part is trimmed of Unicode white space at both ends, and parts
// left empty are dropped. Order and duplicates are kept, and blanks inside a part stay.
TEST(BoardScaffold, WithListIsCutAtCommasAndTrimmedOfUnicodeWhiteSpace) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> want;
  };
  // Only characters that Unicode classes as white space are trimmed, so the last group keeps its
  // leading or trailing characters. An invalid byte is kept too, with only the blanks around it
  // removed.
  const std::vector<Case> cases = {
      {"one name", "WebsiteChart", {"WebsiteChart"}},
      {"blanks and an empty part", " TextBlock ,, WorldMap ", {"TextBlock", "WorldMap"}},
      {"duplicates kept", "MetricsTable,MetricsTable", {"MetricsTable", "MetricsTable"}},
      {"nothing but commas and blanks", " , ,, ", {}},
      {"empty", "", {}},
      {"a blank inside stays", "Text Block", {"Text Block"}},
      {"ASCII controls", "\t\n\v\f\rA\r\n,\tB", {"A", "B"}},
      {"no-break and ideographic spaces", "\xC2\xA0TextBlock\xE3\x80\x80", {"TextBlock"}},
      {"next line, line and paragraph separators", "\xC2\x85" "A\xE2\x80\xA8,\xE2\x80\xA9" "B", {"A", "B"}},
      {"ogham, en quad to hair space, narrow and medium spaces",
       "\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "A\xE2\x80\xAF\xE2\x81\x9F", {"A"}},
      // Not white space in Unicode: kept, so the lookup fails on them.
      {"zero-width space", "\xE2\x80\x8B" "A", {"\xE2\x80\x8B" "A"}},
      {"byte-order mark", "A\xEF\xBB\xBF", {"A\xEF\xBB\xBF"}},
      {"Mongolian vowel separator", "\xE1\xA0\x8E" "A", {"\xE1\xA0\x8E" "A"}},
      {"an invalid byte", " \xFF ", {"\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole vector is compared, so count and order both matter, as well as each part's bytes.
    EXPECT_EQ(split_component_list(c.text), c.want);
  }
}

// Each server subcommand is run without a client and must return NotAuthenticated before its
// arguments are used. The "not json" bodies would give an Other outcome if they were parsed first.
TEST(BoardsCommand, ServerSubcommandsWithoutAClientAreRefusedFirst) {
  const std::vector<BoardsCommand> commands = {
      BoardsList{},
      BoardsGet{"b1"},
      BoardsCreate{"not json", false},
      BoardsUpdate{"..", "not json", false},
      BoardsDelete{"b1", false},
  };
  for (const BoardsCommand& command : commands) {
    // The index of the variant alternative tells the failing command apart in the trace.
    SCOPED_TRACE(command.index());
    testing::CapturedOutput captured;
    EXPECT_EQ(outcome(testing::run_command(command, captured.output())), "NotAuthenticated");
    // Refused commands print nothing on either stream; the outcome alone carries the refusal.
    EXPECT_EQ(captured.err.str(), "");
    EXPECT_EQ(captured.out.str(), "");
  }
  // Scaffold and Components need no server, so they succeed with no client; their output is not
  // checked here.
  testing::CapturedOutput captured;
  EXPECT_EQ(outcome(testing::run_command(BoardsCommand{BoardsScaffold{}}, captured.output())), "ok");
  // An unknown widget name given to Components still ends in "ok".
  EXPECT_EQ(outcome(testing::run_command(BoardsCommand{BoardsComponents{"Nope"}}, captured.output())), "ok");
}

}  // namespace
}  // namespace vaxtel::cli
