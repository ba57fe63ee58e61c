// The boards subcommands in-process (parse, dispatch, print): the widget listing and the
// starter documents without a server, URL or credential; against the loopback server the
// query, the documents sent after their description step and checks, the list's table or
// JSON, the get layout with its tip, and the failures in their order. And the pieces
// behind them: the widget catalog, reading and checking a board document, --with lists.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/commands/boards.hpp"
#include "cli/error.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// The exact text `boards components` writes to stderr, alignment and trailing newline included.
// The widgets appear here in the same order as k_widgets, under four category headings. The count
// of 20 newlines is asserted before use, so an accidental edit to this literal fails at that
// assertion rather than as a long string diff.
const std::string k_listing =
    "Board widgets\n"
    "  Place these in a board's rows -> columns layout.\n"
    "\n"
    "  OVERVIEW\n"
    "    WebsiteMetricsBar  Key metrics: views, visitors, bounces, time on site\n"
    "    WebsiteChart       Page views and visitors over time\n"
    "\n"
    "  TABLES\n"
    "    MetricsTable       Top-N table by dimension   props: type, limit\n"
    "\n"
    "  VISUALIZATION\n"
    "    WorldMap           Geographic distribution of visitors\n"
    "    WeeklyTraffic      Traffic heatmap by day and hour\n"
    "    EventsChart        Custom events over time  (website only)\n"
    "\n"
    "  CONTENT\n"
    "    TextBlock          Free-form text / markdown   props: text\n"
    "\n"
    "  `vaxtel boards components <type>` for props, defaults and valid values.\n"
    "  `vaxtel boards scaffold -w <id> --with <types>` for a starter document.\n";

// Each widget: its detail view and its JSON object.
struct Widget {
  // The name given to `components <type>`. It is also the case name in the generated test cases.
  std::string type;
  // The whole stderr of `components <type>`, with a newline after every line.
  std::string view;
  // The whole stdout of `components <type> --json`: two-space pretty JSON with keys in
  // alphabetical order and a final newline. Output is compared as text, so key order and spacing
  // matter.
  std::string json;
};

// A widget without props.
Widget plain(const std::string& type, const std::string& name, const std::string& category,
             const std::string& description, bool website_only = false) {
  // Builds both expected texts from one set of fields so that they cannot drift apart. The "Note"
  // line appears only when website_only is true, and the JSON's "websiteOnly" follows the same
  // flag. Keys are written already sorted (category, description, name, props, type, websiteOnly)
  // because the output is matched byte for byte. For EventsChart this yields a view ending "
  // Note: website entities only\n  Props: none\n" and JSON with "props": [] and "websiteOnly":
  // true.
  return {type,
          type + "\n  Name: " + name + "\n  Category: " + category + "\n  Description: " + description + "\n" +
              (website_only ? "  Note: website entities only\n" : "") + "  Props: none\n",
          "{\n  \"category\": \"" + category + "\",\n  \"description\": \"" + description + "\",\n  \"name\": \"" +
              name + "\",\n  \"props\": [],\n  \"type\": \"" + type +
              "\",\n  \"websiteOnly\": " + (website_only ? "true" : "false") + "\n}\n"};
}

// Kept in catalogue order. all_widgets_json joins the objects in this order, and the
// listing-as-JSON case compares that array as text. The two widgets with props are written out in
// full because their views list the props with kind, options and default.
const std::vector<Widget> k_widgets = {
    plain("WebsiteMetricsBar", "Metrics bar", "overview", "Key metrics: views, visitors, bounces, time on site"),
    plain("WebsiteChart", "Website chart", "overview", "Page views and visitors over time"),
    {"MetricsTable",
     "MetricsTable\n"
     "  Name: Metrics table\n"
     "  Category: tables\n"
     "  Description: Top-N table by dimension\n"
     "  props:\n"
     "    type     select  one of: path, entry, exit, referrer, domain, title, query, event, tag, hostname, browser, "
     "os, device, screen, language, country, region, city, channel   default: path\n"
     "    limit    select  one of: 5, 10, 20, 50   default: 10\n",
     R"({
  "category": "tables",
  "description": "Top-N table by dimension",
  "name": "Metrics table",
  "props": [
    {
      "default": "path",
      "kind": "select",
      "name": "type",
      "options": [
        "path",
        "entry",
        "exit",
        "referrer",
        "domain",
        "title",
        "query",
        "event",
        "tag",
        "hostname",
        "browser",
        "os",
        "device",
        "screen",
        "language",
        "country",
        "region",
        "city",
        "channel"
      ]
    },
    {
      "default": "10",
      "kind": "select",
      "name": "limit",
      "options": [
        "5",
        "10",
        "20",
        "50"
      ]
    }
  ],
  "type": "MetricsTable",
  "websiteOnly": false
}
)"},
    plain("WorldMap", "World map", "visualization", "Geographic distribution of visitors"),
    plain("WeeklyTraffic", "Weekly traffic", "visualization", "Traffic heatmap by day and hour"),
    plain("EventsChart", "Events chart", "visualization", "Custom events over time", true),
    {"TextBlock",
     "TextBlock\n"
     "  Name: Text\n"
     "  Category: content\n"
     "  Description: Free-form text / markdown\n"
     "  props:\n"
     "    text     textarea   default: (empty)\n",
     R"({
  "category": "content",
  "description": "Free-form text / markdown",
  "name": "Text",
  "props": [
    {
      "default": "",
      "kind": "textarea",
      "name": "text",
      "options": []
    }
  ],
  "type": "TextBlock",
  "websiteOnly": false
}
)"},
};

// The seven objects as the elements of one pretty array.
std::string all_widgets_json() {
  // Rebuilds the expected `components --json` output by nesting every widget object one level
  // deeper inside a pretty array.
  std::string text = "[\n";
  for (std::size_t i = 0; i < k_widgets.size(); ++i) {
    std::string object = k_widgets[i].json;
    // Drops the object's final newline. Without this, the re-indenting loop below would leave a
    // line holding only two spaces after the closing brace.
    object.pop_back();
    text += "  ";
    for (char c : object) {
      text += c;
      // Every line after a newline gains two spaces, so "{\n  \"a\": 1\n}" becomes "  {\n
      // \"a\": 1\n  }". The first line got its two spaces just above.
      if (c == '\n') text += "  ";
    }
    // Every object but the last is followed by a comma, as in the array a JSON printer writes.
    text += i + 1 < k_widgets.size() ? ",\n" : "\n";
  }
  return text + "]\n";
}

// The expected output of `scaffold` with no --with: one widget per row, with row ids r1..r3 and
// column ids c1..c3 counted across the whole document. MetricsTable's props carry its catalogue
// defaults, and the other two widgets have no props key at all. The placeholder website id is what
// is printed when neither -w, the environment nor a configuration file supplies one.
const std::string k_default_scaffold = R"({
  "description": "",
  "name": "New board",
  "parameters": {
    "rows": [
      {
        "columns": [
          {
            "component": {
              "type": "WebsiteMetricsBar"
            },
            "id": "c1"
          }
        ],
        "id": "r1"
      },
      {
        "columns": [
          {
            "component": {
              "type": "WebsiteChart"
            },
            "id": "c2"
          }
        ],
        "id": "r2"
      },
      {
        "columns": [
          {
            "component": {
              "props": {
                "limit": "10",
                "type": "path"
              },
              "type": "MetricsTable"
            },
            "id": "c3"
          }
        ],
        "id": "r3"
      }
    ],
    "websiteId": "<WEBSITE_ID>"
  },
  "type": "website"
}
)";

// Runs every `components` form without --url or --token: the listing, the detail view and JSON of
// every widget, and unknown names. This shows that they need no configuration at all.
TEST(BoardsOffline, ComponentsListTheCatalogueWithoutAServer) {
  // 20 is the line count of k_listing as written. A change to the listing must update this count
  // as well.
  ASSERT_EQ(std::count(k_listing.begin(), k_listing.end(), '\n'), 20);
  FakeServer server;  // only to show that nothing is sent
  // An unknown name is not an error here: the message goes to stderr (or, with --json, an "error"
  // object to stdout) and the exit code stays 0, as the terminal test below also checks. The
  // lookup keeps case and keeps a trailing blank, unlike `scaffold --with`, which trims names.
  std::vector<GroupCase> cases = {
      {.name = "listing", .args = {"components"}, .want_err = k_listing},
      {.name = "listing as JSON", .args = {"components", "--json"}, .want_out = all_widgets_json()},
      {.name = "unknown widget",
       .args = {"components", "metricstable"},
       .want_err = "Unknown widget 'metricstable'. Run `vaxtel boards components` to list them.\n"},
      {.name = "unknown widget as JSON",
       .args = {"--json", "components", "metricstable"},
       .want_out = "{\n  \"error\": \"unknown widget 'metricstable'\"\n}\n"},
      {.name = "unknown widget with a blank",
       .args = {"components", "TextBlock "},
       .want_err = "Unknown widget 'TextBlock '. Run `vaxtel boards components` to list them.\n"},
  };
  // Two cases are added per widget. --json comes after the type here, while the unknown-widget
  // case puts it before `components`, so both positions are covered.
  for (const Widget& widget : k_widgets) {
    cases.push_back({.name = widget.type, .args = {"components", widget.type}, .want_err = widget.view});
    cases.push_back(
        {.name = widget.type + " as JSON", .args = {"components", widget.type, "--json"}, .want_out = widget.json});
  }
  // The prefix is just "boards", with no URL or credential, so each case has to succeed before any
  // server would be resolved.
  check_cases(server, {"boards"}, cases);
}

// With stdout reported as a terminal, the unknown-widget message on stderr is wrapped in red
// escape codes. The exit code and the empty stdout stay as they are without colour.
TEST(BoardsOffline, UnknownWidgetIsRedOnATerminal) {
  const RunResult r = run_in_process({"boards", "components", "Nope"}, RunOptions{.stdout_tty = true});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_EQ(r.err, "\x1b[31mUnknown widget 'Nope'. Run `vaxtel boards components` to list them.\x1b[0m\n");
  EXPECT_EQ(r.out, "");
}

TEST(BoardsOffline, ScaffoldPrintsAStarterDocumentWithoutAServer) {
  // 47 is the newline count of the default scaffold as written. It guards the literal against
  // accidental edits.
  ASSERT_EQ(std::count(k_default_scaffold.begin(), k_default_scaffold.end(), '\n'), 47);
  // The expected result for two names with blanks and an empty part between them. The empty part
  // makes no row, ids restart at r1/c1, TextBlock gets its default "text" prop, and the explicit
  // --name "" replaces the default "New board".
  const std::string trimmed = R"({
  "description": "",
  "name": "",
  "parameters": {
    "rows": [
      {
        "columns": [
          {
            "component": {
              "props": {
                "text": ""
              },
              "type": "TextBlock"
            },
            "id": "c1"
          }
        ],
        "id": "r1"
      },
      {
        "columns": [
          {
            "component": {
              "type": "WorldMap"
            },
            "id": "c2"
          }
        ],
        "id": "r2"
      }
    ],
    "websiteId": "site-7"
  },
  "type": "website"
}
)";
  // Passing --with with nothing left after trimming gives an empty rows array, not the three
  // default widgets. The presence of --with alone turns the defaults off.
  const std::string no_rows =
      "{\n  \"description\": \"\",\n  \"name\": \"New board\",\n  \"parameters\": {\n    \"rows\": [],\n"
      "    \"websiteId\": \"<WEBSITE_ID>\"\n  },\n  \"type\": \"website\"\n}\n";
  // The shared tail of scaffold's unknown-widget error. Unlike `components`, scaffold treats an
  // unknown name as a failure with exit 1. Its JSON form is a compact one-line object, while
  // `components` prints a pretty one.
  const std::string unknown = " \xE2\x80\x94 run `vaxtel boards components` to list valid widgets\n";
  FakeServer server;
  check_cases(server, {"boards"},
              {
                  {.name = "default", .args = {"scaffold"}, .want_out = k_default_scaffold},
                  {.name = "default as JSON", .args = {"scaffold", "--json"}, .want_out = k_default_scaffold},
                  {.name = "commas and blanks only", .args = {"scaffold", "--with", " ,, , "}, .want_out = no_rows},
                  {.name = "an unknown name after a good one",
                   .args = {"scaffold", "--with", "WorldMap,Foo"},
                   .want_err = "unknown widget 'Foo'" + unknown,
                   .want_exit = 1},
                  {.name = "the lookup keeps case",
                   .args = {"scaffold", "--with", "metricsTable"},
                   .want_err = "unknown widget 'metricsTable'" + unknown,
                   .want_exit = 1},
                  {.name = "a zero-width space is no blank",
                   .args = {"scaffold", "--with", "\xE2\x80\x8BWorldMap"},
                   .want_err = "unknown widget '\xE2\x80\x8BWorldMap'" + unknown,
                   .want_exit = 1},
                  {.name = "unknown as JSON",
                   .args = {"--json", "scaffold", "--with", "Foo"},
                   .want_out = "{\"error\":\"unknown widget 'Foo' \xE2\x80\x94 run `vaxtel boards components` to "
                               "list valid widgets\"}\n",
                   .want_exit = 1},
              });

  // The website id from the configuration file; names trimmed of Unicode blanks.
  TestHome home;
  // Only the configuration file supplies a website here, so its value must appear as "websiteId"
  // in the output.
  write_file(home.config_home() / "vaxtel" / "config.toml", "default_website_id = \"site-7\"\n");
  // The home is passed through RunOptions, so this run reads the configuration written just above.
  // The earlier runs had no home and printed the placeholder.
  check_cases(server, {"boards"},
              {{.name = "trimmed names and the configured website",
                .args = {"scaffold", "--with", "\xE3\x80\x80TextBlock\t,, WorldMap\xC2\xA0", "--name", ""},
                .want_out = trimmed}},
              RunOptions{.home = &home});
}

// Shows the order in which the website id is resolved: the -w flag over VAXTEL_WEBSITE over
// default_website_id in the configuration file. All three runs share one home, whose file is
// always present.
TEST(BoardsOffline, ScaffoldTakesTheWebsiteFromTheUsualPlaces) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string want;
  };
  TestHome home;
  write_file(home.config_home() / "vaxtel" / "config.toml", "default_website_id = \"from-file\"\n");
  // Each case removes the source that won the one before it. The last case therefore falls through
  // to the file.
  const std::vector<Case> cases = {
      {"-w wins", {"-w", "from-flag"}, {{"VAXTEL_WEBSITE", "from-env"}}, "from-flag"},
      {"then the environment", {}, {{"VAXTEL_WEBSITE", "from-env"}}, "from-env"},
      {"then the file", {}, {}, "from-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A duplicate name is kept and gets its own row, so this also checks that ids keep counting on
    // (r2/c2) while both components stay identical.
    std::vector<std::string> args = {"boards", "scaffold", "--with", "MetricsTable,MetricsTable"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_in_process(args, RunOptions{.env = c.env, .home = &home});
    ASSERT_EQ(r.exit_code, 0) << r;
    // The output is parsed rather than compared as text, so the checks below depend only on
    // content and not on layout.
    const nlohmann::json document = nlohmann::json::parse(r.out);
    EXPECT_EQ(document["parameters"]["websiteId"], c.want);
    const nlohmann::json& rows = document["parameters"]["rows"];
    ASSERT_EQ(rows.size(), 2u);
    // Both rows hold a MetricsTable with the same default props, so the component objects must be
    // equal even though their rows and columns differ.
    EXPECT_EQ(rows[0]["columns"][0]["component"], rows[1]["columns"][0]["component"]);
    EXPECT_EQ(rows[1]["id"], "r2");
    EXPECT_EQ(rows[1]["columns"][0]["id"], "c2");
  }
}

// Cases in this fixture talk to the loopback server held in `server`. common() points --url at it
// and supplies a token, so resolution succeeds and each case tests only the boards subcommand.
class BoardsCommands : public FakeServerTest {
 protected:
  // The server, a token and a website id, which no board request carries.
  std::vector<std::string> common() { return {"--url", server.url(), "--token", "t0k", "-w", "w9", "boards"}; }
};

// `list` always sends page and pageSize (1 and 25 by default) and adds query only when -q/--query
// is given, even when it is empty. The values are sent verbatim, including zero and negatives. The
// table is built only when the reply is an object whose "data" is an array. Any other reply is
// printed as pretty JSON on stdout, after the "Boards" heading on stderr.
TEST_F(BoardsCommands, ListSendsItsPagingAndTabulatesOnlyData) {
  // The second item holds non-string values. Its number id prints as 7, its boolean name as "true"
  // and its null type as "-". "count" is never shown in the table.
  const std::string two = R"({"data":[{"id":"b1","name":"Sales","type":"website"},{"id":7,"type":null,"name":true}],)"
                          R"("count":2})";
  // Each column is as wide as its longest cell or heading, and every cell, the last included, is
  // padded to that width. Here Type is 7 wide because of "website", so "Type" gets three trailing
  // spaces and "-" gets six. Columns are joined by two spaces, and the dashes under each heading
  // match the column width.
  check_cases(server, common(),
              {
                  {.name = "defaults",
                   .args = {"list"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .reply = two,
                   .want_err = "Boards\n"
                               "  ID  Name   Type   \n"
                               "  --  -----  -------\n"
                               "  b1  Sales  website\n"
                               "  7   true   -      \n"},
                  {.name = "zero, negative and an empty query",
                   .args = {"list", "--page", "0", "--page-size=-1", "-q", ""},
                   .route = "/api/boards?page=0&pageSize=-1&query=",
                   .reply = R"({"data":[],"count":0})",
                   .want_err = "Boards\n  (no results)\n"},
                  {.name = "missing members",
                   .args = {"list", "--query", "q 1"},
                   .route = "/api/boards?page=1&pageSize=25&query=q+1",
                   .reply = R"({"data":[{"id":"b1"}]})",
                   .want_err = "Boards\n  ID  Name  Type\n  --  ----  ----\n  b1  -     -   \n"},
                  {.name = "a bare array is shown as JSON",
                   .args = {"list"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .reply = R"([{"name":"A","id":"b1"}])",
                   .want_out = "[\n  {\n    \"id\": \"b1\",\n    \"name\": \"A\"\n  }\n]\n",
                   .want_err = "Boards\n"},
                  {.name = "no data",
                   .args = {"list"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .reply = R"({"count":0})",
                   .want_out = "{\n  \"count\": 0\n}\n",
                   .want_err = "Boards\n"},
                  {.name = "data not an array",
                   .args = {"list"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .reply = R"({"data":{"id":"b1"}})",
                   .want_out = "{\n  \"data\": {\n    \"id\": \"b1\"\n  }\n}\n",
                   .want_err = "Boards\n"},
                  {.name = "JSON",
                   .args = {"list", "--json"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .reply = R"({"count":1,"data":[{"id":"b1"}]})",
                   .want_out = "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"id\": \"b1\"\n    }\n  ]\n}\n"},
              });
}

// `get` prints ID, Name and Type, with "-" for a missing member or a reply that is not an object.
// It then prints "parameters" as pretty JSON at the left margin, but only when the key is present,
// so a null value prints "null" and an absent one prints nothing. The description is not shown.
// The tip always comes last in table form, and --json prints the reply alone on stdout.
TEST_F(BoardsCommands, GetShowsTheFieldsTheLayoutAndTheTip) {
  // Without --json the tip appears on every successful get.
  const std::string tip = "  tip: use --json for the full document (e.g. to edit and `boards update`).\n";
  // The layout in this reply is printed with its keys sorted, so "rows" comes before "websiteId"
  // in the expected text.
  const std::string board = R"({"id":"b1","name":"Sales","type":"website","description":"",)"
                            R"("parameters":{"websiteId":"w1","rows":[{"id":"r1","columns":[]}]}})";
  check_cases(server, common(),
              {
                  {.name = "with a layout",
                   .args = {"get", "b1"},
                   .route = "/api/boards/b1?",
                   .reply = board,
                   .want_err = "Board\n  ID: b1\n  Name: Sales\n  Type: website\n"
                               "  parameters:\n"
                               "{\n  \"rows\": [\n    {\n      \"columns\": [],\n      \"id\": \"r1\"\n    }\n  ],\n"
                               "  \"websiteId\": \"w1\"\n}\n" +
                               tip},
                  {.name = "without a layout",
                   .args = {"get", "12"},
                   .route = "/api/boards/12?",
                   .reply = R"({"id":12,"name":"N"})",
                   .want_err = "Board\n  ID: 12\n  Name: N\n  Type: -\n" + tip},
                  {.name = "a null layout",
                   .args = {"get", "b1"},
                   .route = "/api/boards/b1?",
                   .reply = R"({"id":"b1","parameters":null})",
                   .want_err = "Board\n  ID: b1\n  Name: -\n  Type: -\n  parameters:\nnull\n" + tip},
                  {.name = "not an object",
                   .args = {"get", "b1"},
                   .route = "/api/boards/b1?",
                   .reply = "[1]",
                   .want_err = "Board\n  ID: -\n  Name: -\n  Type: -\n" + tip},
                  {.name = "an id made one segment",
                   .args = {"get", "a/b?%"},
                   .route = "/api/boards/a%2Fb%3F%25?",
                   .reply = R"({"id":"a/b?%"})",
                   .want_err = "Board\n  ID: a/b?%\n  Name: -\n  Type: -\n" + tip},
                  {.name = "JSON",
                   .args = {"get", "b1", "--json"},
                   .route = "/api/boards/b1?",
                   .reply = R"({"name":"S","id":"b1","parameters":{}})",
                   .want_out = "{\n  \"id\": \"b1\",\n  \"name\": \"S\",\n  \"parameters\": {}\n}\n"},
              });
}

// On a terminal the "Board" heading is bold and underlined and each label is bold. The ID, Name
// and Type values and the parameters JSON itself are printed without escape codes.
TEST_F(BoardsCommands, GetLayoutInColourOnATerminal) {
  check_cases(server, common(),
              {{.name = "labels bold",
                .args = {"get", "b1"},
                .route = "/api/boards/b1?",
                .reply = R"({"id":"b1","parameters":{"rows":[]}})",
                .want_err = "\x1b[1;4mBoard\x1b[0m\n  \x1b[1mID\x1b[0m: b1\n  \x1b[1mName\x1b[0m: -\n"
                            "  \x1b[1mType\x1b[0m: -\n  \x1b[1mparameters:\x1b[0m\n{\n  \"rows\": []\n}\n"
                            "  \x1b[1mtip:\x1b[0m use --json for the full document (e.g. to edit and `boards "
                            "update`).\n"}},
              RunOptions{.stdout_tty = true});
}

// Shows what is sent for create and update from an inline body, a file or standard input. A
// missing "description" is added as "" before sending, and the body is sent as compact JSON with
// sorted keys. Both commands use POST, and update puts the percent-encoded id in the path. The
// confirmation shows the reply's ID and Name for create but only the ID for update, and --json
// prints the reply instead.
TEST_F(BoardsCommands, CreateAndUpdateSendTheDocumentAfterItsSteps) {
  TestHome home;
  const std::string file = (home.home() / "b.json").string();
  // "@" followed by a path makes --body read that file. "@-" reads standard input.
  const std::string from_file = std::string("@").append(file);
  // The file's document has no description, so the body sent gains one ahead of "name".
  write_file(file, R"({"name":"From file","parameters":{"rows":[{"columns":[{"component":{"type":"WorldMap"}}]}]}})");
  const std::string created = R"({"id":"b1","name":"Sales","type":"website"})";
  // An existing null description is left as null, and the metric alias "url" passes the check and
  // is sent unchanged, not replaced by another name.
  const std::string alias =
      R"({"description":null,"parameters":{"rows":[{"columns":[{"component":{"props":{"type":"url"},"type":"MetricsTable"}}]}]}})";
  // This widget type is not in the catalogue. It is sent only when --no-validate skips the check,
  // and the description is still added.
  const std::string unknown = R"({"parameters":{"rows":[{"columns":[{"component":{"type":"Sparkline"}}]}]}})";
  check_cases(
      server, common(),
      {
          {.name = "a description is added",
           .args = {"create", "--body", R"({"name":"Sales","type":"website"})"},
           .method = "POST",
           .route = "/api/boards?",
           .reply = created,
           .want_body = R"({"description":"","name":"Sales","type":"website"})",
           .want_err = "Board created\n  ID: b1\n  Name: Sales\n"},
          {.name = "an alias is sent as written",
           .args = {"create", "--body", alias},
           .method = "POST",
           .route = "/api/boards?",
           .reply = R"({"id":5})",
           .want_body = alias,
           .want_err = "Board created\n  ID: 5\n  Name: -\n"},
          {.name = "--no-validate sends an unknown widget",
           .args = {"create", "--no-validate", "--body", unknown},
           .method = "POST",
           .route = "/api/boards?",
           .reply = created,
           .want_body =
               R"({"description":"","parameters":{"rows":[{"columns":[{"component":{"type":"Sparkline"}}]}]}})",
           .want_err = "Board created\n  ID: b1\n  Name: Sales\n"},
          {.name = "a document that is no object goes as it is",
           .args = {"create", "--body", "[1, 2]"},
           .method = "POST",
           .route = "/api/boards?",
           .reply = created,
           .want_body = "[1,2]",
           .want_err = "Board created\n  ID: b1\n  Name: Sales\n"},
          {.name = "from a file",
           .args = {"create", "--body", from_file},
           .method = "POST",
           .route = "/api/boards?",
           .reply = created,
           .want_body =
               R"({"description":"","name":"From file","parameters":{"rows":[{"columns":[{"component":{"type":"WorldMap"}}]}]}})",
           .want_err = "Board created\n  ID: b1\n  Name: Sales\n"},
          {.name = "from standard input, as JSON",
           .args = {"create", "--body", "@-", "--json"},
           .method = "POST",
           .route = "/api/boards?",
           .reply = created,
           .want_body = R"({"description":"d"})",
           .want_out = "{\n  \"id\": \"b1\",\n  \"name\": \"Sales\",\n  \"type\": \"website\"\n}\n",
           .stdin_text = "{\"description\": \"d\"}\n"},
          {.name = "update shows only the id",
           .args = {"update", "b 1", "--body", R"({"name":"New"})"},
           .method = "POST",
           .route = "/api/boards/b%201?",
           .reply = created,
           .want_body = R"({"description":"","name":"New"})",
           .want_err = "Board updated\n  ID: b1\n"},
          {.name = "update as JSON",
           .args = {"--json", "update", "b1", "--body", "@-", "--no-validate"},
           .method = "POST",
           .route = "/api/boards/b1?",
           .reply = R"({"ok":true})",
           .want_body =
               R"({"description":"","parameters":{"rows":[{"columns":[{"component":{"type":"Sparkline"}}]}]}})",
           .want_out = "{\n  \"ok\": true\n}\n",
           .stdin_text = unknown},
      });
}

// None of these cases sets a method or route, so each must fail before any request reaches the
// server, always with exit 1. A widget fault names its place as rows[i].columns[j], counted from
// zero. The bad-metric case shows that an empty first row still counts as rows[0].
TEST_F(BoardsCommands, DocumentsThatFailAreNotSent) {
  // Stands between a message and its hint in the expected texts, as it does in the command's own
  // output.
  const std::string em = " \xE2\x80\x94 ";
  check_cases(
      server, common(),
      {
          {.name = "an unknown widget",
           .args = {"create", "--body",
                    R"({"parameters":{"rows":[{"columns":[{"component":{"type":"Sparkline"}}]}]}})"},
           .want_err = "unknown widget 'Sparkline' at rows[0].columns[0]" + em +
                       "run `vaxtel boards components` to list valid widgets (or pass --no-validate)\n",
           .want_exit = 1},
          {.name = "a bad metric type on update",
           .args =
               {"update", "b1", "--body",
                R"({"parameters":{"rows":[{"columns":[]},{"columns":[{"component":{"type":"MetricsTable","props":{"type":"URL"}}}]}]}})"},
           .want_err = "MetricsTable props.type 'URL' is not a valid metric type at rows[1].columns[0]" + em +
                       "run `vaxtel boards components MetricsTable`\n",
           .want_exit = 1},
          {.name = "not JSON",
           .args = {"create", "--body", "{\"a\":1,}"},
           .want_err = "Invalid board JSON: trailing comma at line 1 column 8\n",
           .want_exit = 1},
          {.name = "empty standard input",
           .args = {"update", "b1", "--body", "@-"},
           .want_err = "Invalid board JSON: EOF while parsing a value at line 1 column 0\n",
           .want_exit = 1,
           .stdin_text = ""},
          {.name = "a missing file",
           .args = {"create", "--body", "@/nonexistent/b.json"},
           .want_err = "Cannot read /nonexistent/b.json: No such file or directory\n",
           .want_exit = 1},
          {.name = "a bad document before a bad id",
           .args = {"update", "..", "--body", "{"},
           .want_err = "Invalid board JSON: EOF while parsing an object at line 1 column 1\n",
           .want_exit = 1},
          {.name = "as JSON",
           .args = {"--json", "create", "--body", R"({"parameters":{"rows":[{"columns":[{"component":5}]}]}})"},
           .want_out =
               "{\"error\":\"rows[0].columns[0].component has no 'type'" + em + "run `vaxtel boards components`\"}\n",
           .want_exit = 1},
      });
}

// The --yes check comes first: without it even the invalid id ".." gets the refusal, and nothing
// is sent. With --yes, a "/" in the id is encoded as %2F so the id stays one path segment. The
// message prints the id as typed. The JSON result is built from the id, so the reply body is
// ignored even when it is not JSON.
TEST_F(BoardsCommands, DeleteNeedsYesThenAnIdThatIsOneSegment) {
  // Used with a newline on stderr, or compacted into an "error" object on stdout under --json.
  const std::string refused = "Use --yes to confirm deleting this board.";
  check_cases(
      server, common(),
      {
          {.name = "without --yes", .args = {"delete", "b1"}, .want_err = refused + "\n", .want_exit = 1},
          {.name = "without --yes, as JSON",
           .args = {"delete", "b1", "--json"},
           .want_out = "{\"error\":\"" + refused + "\"}\n",
           .want_exit = 1},
          {.name = "a bad id without --yes", .args = {"delete", ".."}, .want_err = refused + "\n", .want_exit = 1},
          {.name = "deleted",
           .args = {"delete", "b/1", "--yes"},
           .method = "DELETE",
           .route = "/api/boards/b%2F1?",
           .status = 204,
           .want_err = "Board b/1 deleted\n"},
          {.name = "deleted, as JSON",
           .args = {"--json", "delete", "--yes", "b1"},
           .method = "DELETE",
           .route = "/api/boards/b1?",
           .reply = "whatever",
           .want_out = "{\n  \"deleted\": true,\n  \"id\": \"b1\"\n}\n"},
      });
}

// A missing URL is reported before the --yes check, and a missing credential before both --yes and
// reading the body.
TEST_F(BoardsCommands, ResolutionFailuresComeBeforeTheCommandsOwn) {
  // The expected texts come from the same error values the program formats, so a change in their
  // wording does not break this test.
  const std::string no_url = cli::cli_error_to_string(cli::CliError::no_url()) + "\n";
  const std::string not_authenticated = cli::cli_error_to_string(cli::CliError::not_authenticated()) + "\n";
  // Supplies a URL but no token, so resolution gets past the URL and stops at the credential.
  const std::vector<std::string> url_only = {"--url", server.url(), "boards"};
  check_cases(
      server, {"boards"},
      {
          {.name = "delete without --yes or a URL", .args = {"delete", "b1"}, .want_err = no_url, .want_exit = 1},
          {.name = "list without a URL", .args = {"list"}, .want_err = no_url, .want_exit = 1},
      });
  check_cases(server, url_only,
              {
                  {.name = "delete without --yes or a credential",
                   .args = {"delete", "b1"},
                   .want_err = not_authenticated,
                   .want_exit = 1},
                  {.name = "a malformed document without a credential",
                   .args = {"create", "--body", "{"},
                   .want_err = not_authenticated,
                   .want_exit = 1},
              });
}

// A 404 shows the status with its reason phrase and the reply's "message". A 401 shows only "Not
// authenticated". A 500 with a plain-text body shows that body as it is. An empty 201 reply to
// create fails while its JSON is parsed, and the message has no "Invalid board JSON" prefix
// because the failure is in the reply, not the document.
TEST_F(BoardsCommands, ServerFailuresAreReportedAsTheyCome) {
  check_cases(server, common(),
              {
                  {.name = "not found",
                   .args = {"get", "b9"},
                   .route = "/api/boards/b9?",
                   .status = 404,
                   .reply = R"({"message":"Board not found"})",
                   .want_err = "API error (404 Not Found): Board not found\n",
                   .want_exit = 1},
                  {.name = "refused",
                   .args = {"list"},
                   .route = "/api/boards?page=1&pageSize=25",
                   .status = 401,
                   .want_err = "Not authenticated\n",
                   .want_exit = 1},
                  {.name = "an empty answer to a create",
                   .args = {"create", "--body", "{}"},
                   .method = "POST",
                   .route = "/api/boards?",
                   .status = 201,
                   .want_err = "EOF while parsing a value at line 1 column 0\n",
                   .want_exit = 1},
                  {.name = "a failed delete",
                   .args = {"delete", "b1", "--yes"},
                   .method = "DELETE",
                   .route = "/api/boards/b1?",
                   .status = 500,
                   .reply = "db down",
                   .want_err = "API error (500 Internal Server Error): db down\n",
                   .want_exit = 1},
              });
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using nlohmann::json;
using testing::outcome;

// find_widget matches only the exact type, keeping case and blanks, and not the display name. It
// returns a pointer into widget_catalog, or null when nothing matches, including for "".
TEST(WidgetCatalog, FindsATypeOnlyByItsExactName) {
  struct Case {
    std::string type;
    bool found;
  };
  const std::vector<Case> cases = {
      {"MetricsTable", true},
      {"TextBlock", true},
      {"metricstable", false},
      {" MetricsTable", false},
      {"MetricsTable ", false},
      {"Metrics table", false},
      {"", false},
      {"Metrics", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.type + "'");
    const WidgetSpec* widget = find_widget(c.type);
    ASSERT_EQ(widget != nullptr, c.found);
    if (widget != nullptr) {
      EXPECT_EQ(widget->type, c.type);
      // The pointer must be the address of the catalogue element std::find_if finds. A pointer
      // into a copy would fail here even when the contents match.
      EXPECT_EQ(widget, &*std::find_if(widget_catalog.begin(), widget_catalog.end(),
                                       [&](const WidgetSpec& w) { return w.type == c.type; }))
          << "a reference into the catalogue, not a copy";
    }
  }
  // MetricsTable is the third catalogue entry. Reordering the catalogue breaks this check, the
  // order test below, and the listing's JSON.
  EXPECT_EQ(find_widget("MetricsTable"), &widget_catalog[2]);
}

// widget_to_json turns a catalogue entry into the object that `components --json` prints. It also
// pins the catalogue's order and shows that EventsChart is its only website-only widget.
TEST(WidgetCatalog, EntriesAsJson) {
  EXPECT_EQ(widget_to_json(*find_widget("TextBlock")),
            json::parse(R"({"category":"content","description":"Free-form text / markdown","name":"Text",
                            "props":[{"default":"","kind":"textarea","name":"text","options":[]}],
                            "type":"TextBlock","websiteOnly":false})"));
  const json world_map = widget_to_json(*find_widget("WorldMap"));
  ASSERT_TRUE(world_map.contains("props"));
  // "props" is always present, as an empty array for a widget without props, so a reader need not
  // test for the key.
  EXPECT_EQ(world_map["props"], json::array());
  const json table = widget_to_json(*find_widget("MetricsTable"));
  EXPECT_EQ(table["props"][1], json::parse(R"({"default":"10","kind":"select","name":"limit",
                                                "options":["5","10","20","50"]})"));
  // 19 is the number of metric types in MetricsTable's type prop, counted in k_widgets above. Its
  // default is the first of them.
  EXPECT_EQ(table["props"][0]["options"].size(), 19u);
  EXPECT_EQ(table["props"][0]["default"], "path");

  std::vector<std::string> types;
  std::vector<std::string> website_only;
  for (const WidgetSpec& widget : widget_catalog) {
    types.emplace_back(widget.type);
    // Compares the JSON value with a bool, so a missing or non-boolean "websiteOnly" would not
    // count as website-only.
    if (widget_to_json(widget)["websiteOnly"] == true) website_only.emplace_back(widget.type);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"WebsiteMetricsBar", "WebsiteChart", "MetricsTable", "WorldMap",
                                             "WeeklyTraffic", "EventsChart", "TextBlock"}));
  EXPECT_EQ(website_only, std::vector<std::string>{"EventsChart"});
}

// parse_board_body reads --body inline, from "@path", or from the given stream for "@-", and
// requires exactly one JSON value. A failure returns an error whose message starts "Invalid board
// JSON" with a line and column, or "Cannot read" for a file that cannot be read.
TEST(BoardDocument, ReadsOneJsonValueFromTheOptionAFileOrStandardInput) {
  test::TestHome home;
  const auto file = home.home() / "b.json";
  test::write_file(file, "{\"name\":\"From file\"}\n");
  const auto bom = home.home() / "bom.json";
  test::write_file(bom, "\xEF\xBB\xBF{}");
  const std::string missing = (home.home() / "nope.json").string();
  struct Case {
    std::string name;
    std::string body;
    std::string stdin_text;
    std::string want;  // the document as compact JSON, or the error
  };
  // Blanks around the value are accepted. Text after it, a comment included, is rejected at its
  // column: "{} x" fails at column 4, where the x stands.
  const std::vector<Case> cases = {
      {"inline with blanks around", " {\"a\":1}\n", "", "{\"a\":1}"},
      {"a bare string", "\"x\"", "", "\"x\""},
      {"a file", fmt::format("@{}", file.string()), "", "{\"name\":\"From file\"}"},
      {"standard input", "@-", "[1]", "[1]"},
      {"trailing text", "{} x", "", "Other: Invalid board JSON: trailing characters at line 1 column 4"},
      {"empty standard input", "@-", "", "Other: Invalid board JSON: EOF while parsing a value at line 1 column 0"},
      {"a comment", "{} // no", "", "Other: Invalid board JSON: trailing characters at line 1 column 4"},
      {"byte-order mark", fmt::format("@{}", bom.string()), "",
       "Other: Invalid board JSON: expected value at line 1 column 1"},
      {"missing file", fmt::format("@{}", missing), "",
       fmt::format("Other: Cannot read {}: No such file or directory", missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is passed in as a stream, so "@-" can be tested without the process's own
    // input.
    std::istringstream in(c.stdin_text);
    auto got = parse_board_body(c.body, in);
    if (got) {
      EXPECT_EQ(got->dump(), c.want);
    } else {
      // outcome renders the error as its kind followed by its message, which is why every expected
      // failure begins "Other: ".
      EXPECT_EQ(outcome(std::move(got).error()), c.want);
    }
  }
}

// ensure_board_description adds "description": "" only to an object that lacks that exact key. Any
// existing value, even null or a number, is kept, a key differing only in case does not count, and
// non-objects stay as they are.
TEST(BoardDocument, DescriptionIsAddedOnlyToAnObjectWithoutOne) {
  struct Case {
    std::string document;
    std::string want;
  };
  // dump() writes keys in sorted order, so the added "description" comes after "Description" in
  // the expected output.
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
    EXPECT_EQ(document.dump(), c.want);
  }
}

// The four messages, as the user sees them.
std::string no_type(int i, int j) {
  // Fault A: the component is not an object with a string "type".
  return "rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "].component has no 'type' \xE2\x80\x94 run `vaxtel boards components`";
}
// Fault B: "type" is a string but not an exact catalogue name. Only this fault hints at
// --no-validate.
std::string unknown(const std::string& type, int i, int j) {
  return "unknown widget '" + type + "' at rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "] \xE2\x80\x94 run `vaxtel boards components` to list valid widgets (or pass --no-validate)";
}
// Fault C: a MetricsTable's props.type is present and neither null nor a string.
std::string not_a_string(int i, int j) {
  return "MetricsTable props.type must be a string at rows[" + std::to_string(i) + "].columns[" + std::to_string(j) +
         "] \xE2\x80\x94 run `vaxtel boards components MetricsTable`";
}
// Fault D: a MetricsTable's props.type is a string that is not a metric type or an accepted alias.
std::string bad_metric(const std::string& type, int i, int j) {
  return "MetricsTable props.type '" + type + "' is not a valid metric type at rows[" + std::to_string(i) +
         "].columns[" + std::to_string(j) + "] \xE2\x80\x94 run `vaxtel boards components MetricsTable`";
}

// A document whose only row holds one column with `component` (JSON text).
std::string one(const std::string& component) {
  // For component "{}" this gives {"parameters":{"rows":[{"columns":[{"component":{}}]}]}}, so any
  // fault in it is reported at rows[0].columns[0].
  return R"({"parameters":{"rows":[{"columns":[{"component":)" + component + "}]}]}}";
}

// validate_board descends only into an object "parameters" with an array "rows", rows that are
// objects with an array "columns", and columns that are objects holding "component". Any other
// shape is skipped without error. The first fault met, row by row and then column by column, ends
// the check. Among props, only MetricsTable's "type" is checked, and there null or a missing key
// passes.
TEST(BoardDocument, ChecksReportTheFirstFaultInRowMajorOrder) {
  struct Case {
    std::string name;
    std::string document;
    std::string want;  // "" when the check passes
  };
  // Skipped rows and columns still count toward the indexes: in the case with rows [5, {...}], the
  // fault is reported at rows[1].columns[1].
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
      {"indexes count the rows and columns skipped", R"({"parameters":{"rows":[5,{"columns":[4,{"component":{}}]}]}})",
       no_type(1, 1)},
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
    const json document = json::parse(c.document);
    // The document is copied before the check, so the comparison below can show the check is
    // read-only.
    const json before = document;
    const auto checked = validate_board(document);
    // A passing check renders as "ok". A failing one renders with the same "Other: " prefix as a
    // body error.
    EXPECT_EQ(outcome(checked), c.want.empty() ? "ok" : "Other: " + c.want);
    EXPECT_EQ(document, before) << "the check changes nothing";
  }
}

// split_component_list cuts the --with text at commas, trims Unicode white space from both ends of
// each part and drops parts left empty. Order and duplicates are kept, and blanks inside a name
// stay. The characters named in the last four cases are not trimmed, so the catalogue lookup
// rejects the names that carry them.
TEST(BoardScaffold, WithListIsCutAtCommasAndTrimmedOfUnicodeWhiteSpace) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> want;
  };
  // The invalid byte is kept as it is, with the ASCII blanks around it trimmed. The split does not
  // fail on it, so any error comes later, from the lookup.
  const std::vector<Case> cases = {
      {"one name", "WebsiteChart", {"WebsiteChart"}},
      {"blanks and an empty part", " TextBlock ,, WorldMap ", {"TextBlock", "WorldMap"}},
      {"duplicates kept", "MetricsTable,MetricsTable", {"MetricsTable", "MetricsTable"}},
      {"nothing but commas and blanks", " , ,, ", {}},
      {"empty", "", {}},
      {"a blank inside stays", "Text Block", {"Text Block"}},
      {"ASCII controls", "\t\n\v\f\rA\r\n,\tB", {"A", "B"}},
      {"no-break and ideographic spaces", "\xC2\xA0TextBlock\xE3\x80\x80", {"TextBlock"}},
      {"next line, line and paragraph separators",
       "\xC2\x85"
       "A\xE2\x80\xA8,\xE2\x80\xA9"
       "B",
       {"A", "B"}},
      {"ogham, en quad to hair space, narrow and medium spaces",
       "\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A"
       "A\xE2\x80\xAF\xE2\x81\x9F",
       {"A"}},
      // Not white space in Unicode: kept, so the lookup fails on them.
      {"zero-width space",
       "\xE2\x80\x8B"
       "A",
       {"\xE2\x80\x8B"
        "A"}},
      {"byte-order mark", "A\xEF\xBB\xBF", {"A\xEF\xBB\xBF"}},
      {"Mongolian vowel separator",
       "\xE1\xA0\x8E"
       "A",
       {"\xE1\xA0\x8E"
        "A"}},
      {"an invalid byte", " \xFF ", {"\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The split is compared as a vector of strings, so an empty input must give no parts at all,
    // not one empty string.
    EXPECT_EQ(split_component_list(c.text), c.want);
  }
}

}  // namespace
}  // namespace vaxtel::cli
