// The vaxtel command tree: invariants of the whole definition, the top-level table, the
// rules for global options, and every reader's record for the command lines it accepts.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/argparse/values.hpp"
#include "cli/definition.hpp"
#include "tests/support/command_line.hpp"

namespace vaxtel::cli {
namespace {

using argparse::Arg;
using argparse::Command;
using argparse::OutcomeKind;
using argparse::ValueKind;
using Env = std::map<std::string, std::string>;
using testing::expect_records;
using testing::expect_refused;
using testing::read_line;
using testing::ReadLine;

// ---------------------------------------------------------------------------------------
// Invariants over the whole tree.

// Every fault of `root`'s tree that would make parsing, help or reading ambiguous.
std::vector<std::string> definition_problems(const Command& root) {
  // Each problem is a readable line prefixed with the command path, so a test can compare the
  // result to a list of strings.
  std::vector<std::string> problems;
  // A stack of the commands from the root to the one being visited. visit reads its top and pushes
  // and pops children, so where() and make_level always see the whole chain.
  std::vector<const Command*> path{&root};
  // Joins the names on the path with spaces, such as "tool a"; this is the prefix of every problem
  // line.
  auto where = [&path]() {
    std::string out;
    // The ternary keeps the first name free of a leading space.
    for (const Command* c : path) out += (out.empty() ? "" : " ") + c->name();
    return out;
  };
  // A std::function is needed because the lambda calls itself. It captures visit by reference,
  // which works because every call happens after the variable is initialized.
  std::function<void()> visit = [&]() {
    const Command& cmd = *path.back();
    if (cmd.about().empty()) problems.push_back(where() + ": no about text");
    // A non-empty after-help must end in '\n'; every non-empty row in AfterHelpTexts does.
    if (!cmd.after_help().empty() && cmd.after_help().back() != '\n')
      problems.push_back(where() + ": after-help without a final line break");

    // Subcommand names already seen at this level. insert returns false on a repeat, so each extra
    // occurrence is reported once.
    std::set<std::string> names;
    for (const Command& sub : cmd.subcommands()) {
      // A subcommand may not be empty or take the name of the built-in help command; the fault
      // test expects "help" to be reported.
      if (sub.name().empty() || sub.name() == argparse::k_help_command_name)
        problems.push_back(where() + ": subcommand named '" + sub.name() + "'");
      if (!names.insert(sub.name()).second) problems.push_back(where() + ": subcommand '" + sub.name() + "' twice");
    }

    // The options and positionals visible at the end of path. The fault test expects a local
    // option to hide a global of the same id here, so the two are not checked against each other.
    const argparse::LevelView level = argparse::make_level(path);
    std::set<std::string> ids, longs;
    // The help option's names are seeded first, so any option reusing them is reported as a
    // repeat; the fault test's short name 'h' is caught this way.
    std::set<char> shorts{argparse::help_arg().short_name()};
    longs.insert(argparse::help_arg().long_name());
    // The version option's names are reserved only on a command that declares a version.
    if (cmd.version()) {
      shorts.insert(argparse::version_arg().short_name());
      longs.insert(argparse::version_arg().long_name());
    }
    // Checks one argument against this level's sets; ids, longs and shorts start empty on each
    // level.
    auto check_arg = [&](const Arg& arg) {
      const std::string at = where() + ": " + arg.id();
      // Ids must be unique among all arguments visible at a level, positionals included.
      if (!ids.insert(arg.id()).second) problems.push_back(at + ": id used twice");
      // A positional needs a value name to show as "<ID>", and may be neither a flag nor global.
      if (arg.is_positional()) {
        if (arg.value_name().empty()) problems.push_back(at + ": positional without value name");
        if (arg.kind() == ValueKind::flag) problems.push_back(at + ": positional flag");
        if (arg.is_global()) problems.push_back(at + ": global positional");
      } else {
        // An option needs at least one name; '\0' stands for no short name.
        if (arg.long_name().empty() && arg.short_name() == '\0') problems.push_back(at + ": option without a name");
        if (!arg.long_name().empty() && !longs.insert(arg.long_name()).second)
          problems.push_back(at + ": long name --" + arg.long_name() + " twice");
        if (arg.short_name() != '\0' && !shorts.insert(arg.short_name()).second)
          problems.push_back(at + ": short name -" + std::string(1, arg.short_name()) + " twice");
        // A value option shows its value name, as in "--page <PAGE>"; a flag must have none.
        if (arg.takes_value() && arg.value_name().empty()) problems.push_back(at + ": value option without value name");
        if (!arg.takes_value() && !arg.value_name().empty()) problems.push_back(at + ": flag with a value name");
      }
      // A default is only meaningful for a value that may be left out, so flags and required
      // arguments may not have one. An i64 default must also read as an integer.
      if (arg.default_value()) {
        if (arg.kind() == ValueKind::flag) problems.push_back(at + ": flag with a default");
        if (arg.is_required()) problems.push_back(at + ": required with a default");
        if (arg.kind() == ValueKind::i64 && !argparse::parse_i64(*arg.default_value()))
          problems.push_back(at + ": default is no integer");
      }
      if (arg.is_global() && arg.is_required()) problems.push_back(at + ": required global");
      // An option that falls back to a global value needs a global of the same id and kind on a
      // strictly higher level; d + 1 < path.size() leaves the current command out.
      if (arg.falls_back_to_global_value()) {
        bool found = false;
        for (std::size_t d = 0; d + 1 < path.size(); ++d) {
          for (const Arg& a : path[d]->args()) {
            // found only ever turns true; the loops keep running after a match, which changes
            // nothing.
            found = found || (a.is_global() && a.id() == arg.id() && a.kind() == arg.kind());
          }
        }
        if (!found) problems.push_back(at + ": falls back to no global option");
      }
    };
    // Options are checked before positionals.
    for (const Arg* arg : level.options) check_arg(*arg);
    for (const Arg* arg : level.positionals) check_arg(*arg);

    // Depth first: each subcommand is pushed, checked with all its descendants, then popped, so
    // path is back on this command for the next sibling.
    for (const Command& sub : cmd.subcommands()) {
      path.push_back(&sub);
      visit();
      path.pop_back();
    }
  };
  // Starts with the root as the only entry on path.
  visit();
  return problems;
}

// Comparing to an empty vector prints every problem found when the test fails.
TEST(DefinitionInvariants, TheWholeTreeIsConsistent) {
  EXPECT_EQ(definition_problems(build_cli_command()), std::vector<std::string>{});
}

// A small tree with one of each fault. "y" repeats x's long name and takes 'h', the help short
// name. The second "x" repeats an id and clears its value name. "n" has a non-integer default, and
// "secret" falls back to a global that does not exist. The second, bare "a" repeats a name and
// lacks about text, and "help" takes the reserved name.
TEST(DefinitionInvariants, TheCheckFindsEachKindOfFault) {
  Command root("tool");
  root.about("Tool")
      .arg(Arg::option("host").short_name('H').global())
      .subcommand(Command("a")
                      .about("A")
                      .arg(Arg::option("x").long_name("same"))
                      .arg(Arg::option("y").long_name("same").short_name('h'))
                      .arg(Arg::option("x").value_name(""))
                      .arg(Arg::option("n", ValueKind::i64).default_value("ten"))
                      .arg(Arg::option("secret").falls_back_to_global())
                      .arg(Arg::option("host").short_name('H')))
      .subcommand(Command("a"))
      .subcommand(Command("help").about("Mine"));
  // Only membership is checked below, so the order here does not matter.
  const std::vector<std::string> want = {
      "tool a: y: long name --same twice", "tool a: y: short name -h twice",
      "tool a: x: id used twice",          "tool a: x: value option without value name",
      "tool a: n: default is no integer",  "tool a: secret: falls back to no global option",
      "tool: subcommand 'a' twice",        "tool: subcommand named 'help'",
  };
  const std::vector<std::string> got = definition_problems(root);
  for (const std::string& problem : want) {
    EXPECT_NE(std::find(got.begin(), got.end(), problem), got.end()) << problem;
  }
  // The second "a" has no about text; its path reads "tool a", the same as the first.
  EXPECT_NE(std::find(got.begin(), got.end(), "tool a: no about text"), got.end());
  // A shadowing option is no duplicate: `host` of `a` hides the global `host` there.
  for (const std::string& problem : got) EXPECT_EQ(problem.find("host"), std::string::npos) << problem;
}

// ---------------------------------------------------------------------------------------
// The top-level table and the fixed texts.

// Names, about texts and order of the top-level commands, and the version, are checked
// byte for byte by the root help and version goldens (tests/e2e/help_test.cpp); here what
// the help does not show.
TEST(DefinitionTree, TopLevelCommandsAreGroupsOrNot) {
  // A group is a command that requires a subcommand and shows help when given bare.
  struct Row {
    std::string name;
    bool group;
  };
  // Listed in the order of the root's subcommands; the size check below makes the table complete.
  const std::vector<Row> rows = {
      {"dashboard", false}, {"today", false},   {"health", false}, {"auth", true},    {"config", true},
      {"me", false},        {"websites", true}, {"stats", true},   {"events", true},  {"sessions", true},
      {"replays", true},    {"users", true},    {"teams", true},   {"reports", true}, {"segments", true},
      {"boards", true},     {"links", true},    {"pixels", true},  {"track", false},  {"batch", false},
      {"admin", true},      {"share", true},    {"api", false},
  };
  const Command root = build_cli_command();
  // The root itself behaves as a group.
  EXPECT_TRUE(root.requires_subcommand());
  EXPECT_TRUE(root.shows_help_when_bare());
  // ASSERT stops the test before indexing past the end when the counts differ.
  ASSERT_EQ(root.subcommands().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Command& cmd = root.subcommands()[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(cmd.name(), rows[i].name);
    EXPECT_EQ(cmd.requires_subcommand(), rows[i].group);
    // Both properties follow the group column, so only groups show help when bare.
    EXPECT_EQ(cmd.shows_help_when_bare(), rows[i].group);
    // No top-level command declares a version; "stats --version" is refused further down.
    EXPECT_FALSE(cmd.version());
  }
  // me is not a group yet has subcommands: bare me is accepted and yields an empty MeCommand.
  EXPECT_FALSE(root.find_subcommand("me")->subcommands().empty()) << "me has optional subcommands";
}

TEST(DefinitionTree, GlobalOptions) {
  struct Row {
    std::string id;
    char short_name;
    std::string long_name;
    std::string value_name;
    std::string help;
    std::optional<std::string> env;
    bool hidden;
  };
  // The root's seven options in declaration order, all global, none required and none with a
  // default. token and api_key are hidden from help. json, verbose and no_color have no value name
  // and no environment variable, so the invariant treats them as flags.
  const std::vector<Row> rows = {
      {"url", '\0', "url", "URL", "Vaxtel instance URL", "VAXTEL_URL", false},
      {"token", '\0', "token", "TOKEN", "Authentication token", "VAXTEL_TOKEN", true},
      {"api_key", '\0', "api-key", "API_KEY", "API key for authentication", "VAXTEL_API_KEY", true},
      {"website", 'w', "website", "WEBSITE", "Default website ID", "VAXTEL_WEBSITE", false},
      {"json", '\0', "json", "", "Output as JSON", std::nullopt, false},
      {"verbose", '\0', "verbose", "", "Enable verbose/debug output", std::nullopt, false},
      {"no_color", '\0', "no-color", "", "Disable colored output", std::nullopt, false},
  };
  const Command root = build_cli_command();
  // ASSERT guards the indexing below against a different count.
  ASSERT_EQ(root.args().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Arg& arg = root.args()[i];
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(arg.id(), rows[i].id);
    EXPECT_EQ(arg.short_name(), rows[i].short_name);
    EXPECT_EQ(arg.long_name(), rows[i].long_name);
    EXPECT_EQ(arg.value_name(), rows[i].value_name);
    EXPECT_EQ(arg.help(), rows[i].help);
    EXPECT_EQ(arg.env(), rows[i].env);
    EXPECT_EQ(arg.is_hidden(), rows[i].hidden);
    EXPECT_TRUE(arg.is_global());
    EXPECT_FALSE(arg.is_required());
    EXPECT_FALSE(arg.default_value());
  }
}

// Follows the names from the root one level at a time; an empty list yields the root itself.
const Command& command_at(const Command& root, const std::vector<std::string>& names) {
  const Command* cmd = &root;
  for (const std::string& name : names) {
    cmd = cmd->find_subcommand(name);
    // An unknown name throws, which fails the calling test with that name in the message.
    if (cmd == nullptr) throw std::runtime_error("no command " + name);
  }
  return *cmd;
}

// The root's, stats', track's, batch's, replays list's and api's are in help goldens.
TEST(DefinitionTree, AfterHelpTexts) {
  // A path from the root and the exact after-help text; an empty text means the command has none.
  struct Row {
    std::vector<std::string> path;
    std::string text;
  };
  // Every non-empty text ends in a line break, as the invariant requires. The boards row pads with
  // 17 spaces so its trailing remark lines up.
  const std::vector<Row> rows = {
      {{"websites"},
       "Examples:\n  vaxtel websites list\n  vaxtel websites get <id>\n"
       "  vaxtel websites create --name \"My Site\" --domain example.com\n"},
      {{"stats", "summary"},
       "Examples:\n  vaxtel stats summary\n  vaxtel stats summary --period 7d\n"
       "  vaxtel stats summary -s 2024-01-01 -e 2024-01-31\n"},
      {{"boards"},
       "Examples:\n  vaxtel boards list\n  vaxtel boards components" + std::string(17, ' ') +
           "# discover the available widgets\n"
           "  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > b.json\n"
           "  vaxtel boards create --body @b.json\n"},
      {{"boards", "components"},
       "This catalog is maintained by the CLI (Vaxtel does not expose it via the\n"
       "API). It may lag a newer Vaxtel; unlisted widgets still work via `create --body`.\n\n"
       "Examples:\n  vaxtel boards components\n  vaxtel boards components MetricsTable\n"
       "  vaxtel boards components --json\n"},
      {{"boards", "scaffold"},
       "Examples:\n  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > board.json\n"},
      {{"boards", "create"},
       "A board is a grid: parameters.rows[] -> columns[] -> { component, size }.\n"
       "  Discover widgets:   vaxtel boards components\n"
       "  Get a starter doc:  vaxtel boards scaffold -w <id> --with <types>\n\n"
       "Examples:\n  vaxtel boards scaffold -w \"$W\" --with WebsiteChart,WorldMap > b.json\n"
       "  vaxtel boards create --body @b.json\n"},
      {{"boards", "update"}, ""},
      {{"boards", "list"}, ""},
      {{"auth", "login"},
       "Examples:\n  vaxtel auth login --url https://analytics.example.com\n"
       "  vaxtel auth login --url https://analytics.example.com --username admin --password plumbo\n"
       "  vaxtel auth login --api-key <key>\n  TOKEN=$(vaxtel auth login -u admin -p plumbo --token-only)\n"},
      {{"share", "create"}, "Examples:\n  vaxtel share create -w <website-id> --name \"Acme client\"\n"},
      {{"events"}, ""},
  };
  const Command root = build_cli_command();
  for (const Row& row : rows) {
    // The last name is enough to tell the rows apart in trace output.
    SCOPED_TRACE(row.path.empty() ? "root" : row.path.back());
    // Compared exactly, so any change of spacing or line breaks shows up.
    EXPECT_EQ(command_at(root, row.path).after_help(), row.text);
  }
}

// Each subcommand with the forms of its arguments, in declaration order, as the help
// shows them ("<ID>" for a positional, "*" for required, "=default").
std::string argument_summary(const Command& cmd) {
  std::string out;
  // Only cmd.args() is read, so globals inherited from the root are left out.
  for (const Arg& arg : cmd.args()) {
    if (!out.empty()) out += ' ';
    if (arg.is_positional()) {
      out += "<" + arg.value_name() + ">";
    } else {
      // A short name comes before the long one with a slash, as in "-s/--start".
      if (arg.short_name() != '\0') out += std::string("-") + arg.short_name() + "/";
      out += "--" + arg.long_name();
      // '#' marks an i64 value and ':' any other value; flags get neither. So "--page#PAGE=1" is
      // an integer option with default 1.
      if (arg.takes_value()) out += (arg.kind() == ValueKind::i64 ? "#" : ":") + arg.value_name();
    }
    if (arg.is_required()) out += "*";
    // The required marker comes before the default. api yields "-X/--method:METHOD=GET <PATH>*
    // --body:BODY".
    if (arg.default_value()) out += "=" + *arg.default_value();
  }
  return out;
}

// Checks the about text and argument summary of each listed command, then uses the same rows to
// check the full subcommand list of ten groups.
TEST(DefinitionTree, SubcommandArguments) {
  struct Row {
    std::vector<std::string> path;
    std::string about;
    std::string args;
  };
  // Each row also registers its last name under its parent, so a group's rows must appear in the
  // group's own order. The "events data" row adds "data" to events after list and series.
  const std::vector<Row> rows = {
      {{"auth", "login"},
       "Log in to an Vaxtel instance",
       "--url:URL -u/--username:USERNAME -p/--password:PASSWORD --api-key:API_KEY --token-only"},
      {{"auth", "logout"}, "Log out and clear stored credentials", ""},
      {{"auth", "status"}, "Show current authentication status", ""},
      {{"auth", "verify"}, "Verify the stored token is still valid", ""},
      {{"config", "show"}, "Display current configuration", ""},
      {{"config", "set"}, "Set a configuration value", "<KEY>* <VALUE>*"},
      {{"config", "get"}, "Get a configuration value", "<KEY>*"},
      {{"config", "path"}, "Show the config file path", ""},
      {{"me", "profile"}, "Show current user profile (default)", ""},
      {{"me", "password"}, "Change password", "--current:CURRENT --new:NEW"},
      {{"me", "websites"},
       "List websites accessible to the current user",
       "--page#PAGE=1 --page-size#PAGE_SIZE=25 -q/--query:QUERY"},
      {{"me", "teams"},
       "List teams the current user belongs to",
       "--page#PAGE=1 --page-size#PAGE_SIZE=25 -q/--query:QUERY"},
      {{"websites", "list"},
       "List all websites",
       "--page#PAGE=1 --page-size#PAGE_SIZE=25 -q/--query:QUERY --order-by:ORDER_BY"},
      {{"websites", "get"}, "Get website details", "<ID>*"},
      {{"websites", "create"},
       "Create a new website",
       "--name:NAME* --domain:DOMAIN* --share-id:SHARE_ID --team-id:TEAM_ID"},
      {{"websites", "update"}, "Update a website", "<ID>* --name:NAME --domain:DOMAIN --share-id:SHARE_ID"},
      {{"websites", "delete"}, "Delete a website", "<ID>*"},
      {{"websites", "reset"}, "Reset website data", "<ID>* --yes"},
      {{"websites", "transfer"}, "Transfer website ownership", "<ID>* --user-id:USER_ID --team-id:TEAM_ID"},
      {{"websites", "export"}, "Export website data", "<ID>* -s/--start:START -e/--end:END"},
      {{"websites", "reports"}, "List reports for a website", "<ID>* --page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"stats", "summary"},
       "Aggregated website statistics",
       "-s/--start:START -e/--end:END --period:PERIOD --compare --url:URL --referrer:REFERRER --os:OS "
       "--browser:BROWSER --country:COUNTRY --region:REGION --city:CITY --title:TITLE"},
      {{"stats", "active"}, "Currently active visitors", ""},
      {{"stats", "pageviews"},
       "Pageview statistics over time",
       "-s/--start:START -e/--end:END --period:PERIOD --unit:UNIT=day --tz:TZ --url:URL --referrer:REFERRER"},
      {{"stats", "metrics"},
       "Metric totals (by URL, referrer, browser, OS, etc.)",
       "-t/--type:METRIC_TYPE* -s/--start:START -e/--end:END --period:PERIOD --url:URL --referrer:REFERRER "
       "--country:COUNTRY --limit#LIMIT"},
      {{"stats", "breakdown"},
       "Breakdown by dimension",
       "-t/--type:BREAKDOWN_TYPE* -s/--start:START -e/--end:END --period:PERIOD --limit#LIMIT"},
      {{"stats", "values"},
       "Get values for a specific metric type",
       "-t/--type:METRIC_TYPE* -s/--start:START -e/--end:END"},
      {{"stats", "range"}, "Date range of available data for this website", ""},
      {{"stats", "realtime"}, "Realtime visitor data", ""},
      {{"events", "list"},
       "List events",
       "-s/--start:START -e/--end:END --period:PERIOD --query:QUERY --page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"events", "series"},
       "Event time series",
       "-s/--start:START -e/--end:END --period:PERIOD --unit:UNIT=day --tz:TZ"},
      {{"events", "data"}, "Event data operations", ""},
      {{"events", "data", "list"},
       "List event data",
       "-s/--start:START -e/--end:END --event:EVENT --page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"events", "data", "fields"}, "List event data fields", "-s/--start:START -e/--end:END"},
      {{"events", "data", "properties"}, "List event data properties", "-s/--start:START -e/--end:END"},
      {{"events", "data", "values"},
       "List event data values for a property",
       "--event:EVENT* --property-name:PROPERTY_NAME* -s/--start:START -e/--end:END"},
      {{"events", "data", "stats"}, "Event data stats", "-s/--start:START -e/--end:END"},
      {{"events", "data", "get"}, "Get a specific event data record", "<EVENT_ID>*"},
      {{"replays", "list"},
       "List recorded session replays for the default website",
       "-s/--start:START -e/--end:END --period:PERIOD --page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"track"},
       "Send a tracking event",
       "<EVENT_NAME>* -w/--website:WEBSITE --url:URL --data:DATA --hostname:HOSTNAME"},
      {{"batch"}, "Send batch tracking events from a file", "--file:FILE*"},
      {{"admin", "users"}, "Admin user management", "--page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"admin", "teams"}, "Admin team management", "--page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"admin", "websites"}, "Admin website management", "--page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"admin", "config"}, "Admin configuration", ""},
      {{"boards", "list"}, "List boards", "--page#PAGE=1 --page-size#PAGE_SIZE=25 -q/--query:QUERY"},
      {{"boards", "get"}, "Get a board, including its full layout document", "<ID>*"},
      {{"boards", "components"}, "List available board widgets, or show one widget's props", "<COMPONENT_TYPE>"},
      {{"boards", "scaffold"},
       "Print a starter board document to edit and pipe into `create`",
       "--with:WITH --name:NAME"},
      {{"boards", "create"}, "Create a board from a layout document", "--body:BODY* --no-validate"},
      {{"boards", "update"}, "Replace a board's layout document", "<ID>* --body:BODY* --no-validate"},
      {{"boards", "delete"}, "Delete a board", "<ID>* --yes"},
      {{"share", "list"}, "List share links for the default website", "--page#PAGE=1 --page-size#PAGE_SIZE=25"},
      {{"share", "create"}, "Create a public share link for the default website", "--name:NAME*"},
      {{"share", "get"}, "Get public shared data by slug", "<SHARE_ID>*"},
      {{"share", "delete"}, "Delete (revoke) a share link by its ID", "<ID>* --yes"},
      {{"api"}, "Raw API requests", "-X/--method:METHOD=GET <PATH>* --body:BODY"},
  };
  const Command root = build_cli_command();
  // Parent name mapped to the subcommand names met in the rows, in row order.
  std::map<std::string, std::vector<std::string>> listed;
  for (const Row& row : rows) {
    std::string name;
    // The trailing space only affects the trace label.
    for (const std::string& part : row.path) name += part + " ";
    SCOPED_TRACE(name);
    const Command& cmd = command_at(root, row.path);
    EXPECT_EQ(cmd.about(), row.about);
    EXPECT_EQ(argument_summary(cmd), row.args);
    // Top-level rows such as track and api have no parent to record under.
    if (row.path.size() > 1) {
      // The parent is the second-to-last element, so "events data list" records "list" under
      // "data", a group the loop below does not check.
      listed[row.path[row.path.size() - 2]].push_back(row.path.back());
    }
  }
  // The rows name every subcommand of these groups, in their order.
  for (const auto& [group, want] : std::map<std::string, std::vector<std::string>>{{"auth", listed["auth"]},
                                                                                   {"config", listed["config"]},
                                                                                   {"me", listed["me"]},
                                                                                   {"websites", listed["websites"]},
                                                                                   {"stats", listed["stats"]},
                                                                                   {"events", listed["events"]},
                                                                                   {"replays", listed["replays"]},
                                                                                   {"boards", listed["boards"]},
                                                                                   {"admin", listed["admin"]},
                                                                                   {"share", listed["share"]}}) {
    // Compares names in order, so a missing, extra or moved subcommand fails with the group named.
    // Groups not listed, such as users and teams, are not compared.
    std::vector<std::string> got;
    for (const Command& sub : command_at(root, {group}).subcommands()) got.push_back(sub.name());
    EXPECT_EQ(got, want) << group;
  }
}

// Those of replays list, track, batch, share delete and api are in help goldens.
TEST(DefinitionTree, HelpTextsOfArguments) {
  // A command path, an argument id and the exact help text; an empty help means the argument shows
  // none.
  struct Row {
    std::vector<std::string> path;
    std::string id;
    std::string help;
  };
  // The type list shared by the metrics and breakdown help texts, which differ only in their
  // prefix.
  const std::string types =
      "path, entry, exit, referrer, domain, title, query, event, tag, hostname, browser, os, device, screen, "
      "language, country, region, city, channel (aliases: url/pages\xE2\x86\x92path, host\xE2\x86\x92hostname)";
  // Rows need not cover every argument.
  const std::vector<Row> rows = {
      {{"auth", "login"}, "url", "Vaxtel instance URL"},
      {{"auth", "login"}, "api_key", "Use an API key instead of username/password"},
      {{"auth", "login"}, "token_only", "Print only the minted JWT to stdout and do not write the config file"},
      {{"config", "set"}, "key", "Configuration key (url, default_website_id)"},
      {{"config", "set"}, "value", "Value to set"},
      {{"config", "get"}, "key", "Configuration key"},
      {{"me", "password"}, "current", "Current password"},
      {{"me", "password"}, "new", "New password"},
      {{"me", "websites"}, "page", ""},
      {{"websites", "create"}, "share_id", "Share ID (optional)"},
      {{"websites", "create"}, "team_id", "Team ID to assign to"},
      {{"websites", "update"}, "share_id", "Share ID"},
      {{"websites", "reset"}, "yes", "Skip confirmation"},
      {{"websites", "transfer"}, "user_id", "Target user ID"},
      {{"websites", "export"}, "start", "Start date"},
      {{"websites", "list"}, "query", ""},
      {{"stats", "summary"}, "start", "Start date/time or relative (e.g. 7d, today)"},
      {{"stats", "summary"}, "url", "URL filter"},
      {{"stats", "summary"}, "compare", "Compare with previous period"},
      {{"stats", "pageviews"}, "url", ""},
      {{"stats", "pageviews"}, "tz", "Timezone"},
      {{"stats", "pageviews"}, "unit", "Time unit (hour, day, week, month, year)"},
      {{"stats", "metrics"}, "metric_type", "Metric type: " + types},
      {{"stats", "breakdown"}, "breakdown_type", "Breakdown type: " + types},
      {{"stats", "values"}, "metric_type", "Metric type"},
      {{"events", "list"}, "start", ""},
      {{"events", "series"}, "unit", "Time unit (hour, day, week, month, year)"},
      {{"events", "data", "values"}, "event", "Event name"},
      {{"events", "data", "values"}, "property_name", "Property name"},
      {{"events", "data", "get"}, "event_id", "Event data ID"},
      {{"boards", "list"}, "query", ""},
      {{"boards", "get"}, "id", "Board ID"},
      {{"boards", "components"}, "component_type", "Widget type to show in detail (e.g. MetricsTable)"},
      {{"boards", "scaffold"}, "with", "Comma-separated widget types (run `boards components` to list them)"},
      {{"boards", "scaffold"}, "name", "Board name"},
      {{"boards", "create"}, "body", "Board document JSON or @file.json (use @- for stdin)"},
      {{"boards", "create"}, "no_validate", "Skip client-side validation against the widget catalog"},
      {{"boards", "update"}, "id", "Board ID"},
      {{"boards", "update"}, "body", "Board document JSON or @file.json (use @- for stdin)"},
      {{"boards", "update"}, "no_validate", "Skip client-side validation against the widget catalog"},
      {{"boards", "delete"}, "id", "Board ID"},
      {{"boards", "delete"}, "yes", "Skip confirmation"},
      {{"share", "create"}, "name", "Human-readable name for the share link"},
      {{"share", "get"}, "share_id", "Share slug (the token in /share/<slug>)"},
  };
  const Command root = build_cli_command();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.back() + " " + row.id);
    const Command& cmd = command_at(root, row.path);
    // found keeps the last match; ids are unique per level under the invariant, so there is at
    // most one.
    const Arg* found = nullptr;
    for (const Arg& arg : cmd.args()) {
      if (arg.id() == row.id) found = &arg;
    }
    // A missing id stops the row before a null pointer is dereferenced.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->help(), row.help);
  }
}

// ---------------------------------------------------------------------------------------
// Global options over the levels.

TEST(DefinitionGlobals, RootRecordFromLineAndEnvironment) {
  // The expected root record: the four texts are absent unless given and the flags are false
  // unless given. Designated initializers in the cases leave the other fields at these defaults.
  struct Want {
    std::optional<std::string> url, token, api_key, website;
    bool json = false, verbose = false, no_color = false;
  };
  // A label, the words of the line, the environment the parser sees, and the expected root record.
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    Want want;
  };
  // A command-line value beats the environment, and an empty variable still counts as present. A
  // global given at two levels is accepted, and the deeper one wins. An option of a subcommand
  // that shares a global's name fills that subcommand and leaves the root value alone: summary's
  // and track's --url, track's -w, and login's --url and --api-key.
  const std::vector<Case> cases = {
      {"nothing", {"today"}, {}, {}},
      {"flags before",
       {"--json", "--verbose", "--no-color", "today"},
       {},
       {.json = true, .verbose = true, .no_color = true}},
      {"flags after",
       {"today", "--json", "--verbose", "--no-color"},
       {},
       {.json = true, .verbose = true, .no_color = true}},
      {"same flag at two levels", {"--json", "today", "--json"}, {}, {.json = true}},
      {"variables fill",
       {"today"},
       {{"VAXTEL_URL", "u"}, {"VAXTEL_TOKEN", "t"}, {"VAXTEL_API_KEY", "k"}, {"VAXTEL_WEBSITE", "w"}},
       {.url = "u", .token = "t", .api_key = "k", .website = "w"}},
      {"empty variables stay present",
       {"today"},
       {{"VAXTEL_URL", ""}, {"VAXTEL_TOKEN", ""}, {"VAXTEL_API_KEY", ""}, {"VAXTEL_WEBSITE", ""}},
       {.url = "", .token = "", .api_key = "", .website = ""}},
      {"command line beats the variable", {"--url", "a", "today"}, {{"VAXTEL_URL", "u"}}, {.url = "a"}},
      {"deeper level wins", {"--url", "a", "stats", "--url", "b", "summary"}, {}, {.url = "b"}},
      {"hidden token accepted", {"--token", "tk", "today"}, {}, {.token = "tk"}},
      {"hidden key after the command", {"health", "--api-key", "k2"}, {}, {.api_key = "k2"}},
      {"short website at the end", {"stats", "summary", "-w", "site"}, {}, {.website = "site"}},
      {"page filter leaves the server URL alone",
       {"stats", "summary", "--url", "/pricing"},
       {{"VAXTEL_URL", "u"}},
       {.url = "u"}},
      {"server URL before, page filter after", {"--url", "s", "stats", "summary", "--url", "/p"}, {}, {.url = "s"}},
      {"global URL where no filter exists", {"stats", "active", "--url", "s"}, {}, {.url = "s"}},
      {"track website is its own", {"-w", "a", "track", "e", "-w", "b"}, {}, {.website = "a"}},
      {"track page URL is its own", {"track", "page_view", "--url", "/hello"}, {{"VAXTEL_URL", "u"}}, {.url = "u"}},
      {"login options leave the root alone",
       {"auth", "login", "--url", "l", "--api-key", "own"},
       {{"VAXTEL_API_KEY", "k"}},
       {.api_key = "k"}},
      {"global between group and subcommand", {"auth", "--json", "status"}, {}, {.json = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // cli holds the parsed record on success; otherwise text holds the output and the error.
    const ReadLine line = read_line(c.words, c.env);
    // On a refusal the error text is printed.
    ASSERT_TRUE(line.cli) << line.text;
    // Optionals compare presence as well as value, so an absent value and an empty one are told
    // apart.
    EXPECT_EQ(line.cli->url, c.want.url);
    EXPECT_EQ(line.cli->token, c.want.token);
    EXPECT_EQ(line.cli->api_key, c.want.api_key);
    EXPECT_EQ(line.cli->website, c.want.website);
    EXPECT_EQ(line.cli->json, c.want.json);
    EXPECT_EQ(line.cli->verbose, c.want.verbose);
    EXPECT_EQ(line.cli->no_color, c.want.no_color);
  }
}

// Checks the command record, where the test above checks the root record. login falls back to the
// global url and api_key, taken from the line at any higher level or from the environment, and its
// own values win. Track's website and url never fall back, so VAXTEL_WEBSITE and VAXTEL_URL leave
// them empty.
TEST(DefinitionGlobals, OptionsSharingOrShadowingAGlobalName) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    // Compared with ==, so every field of the nested record must match, absent ones included.
    Commands want;
  };
  const std::vector<Case> cases = {
      {"summary filter absent under VAXTEL_URL",
       {"stats", "summary"},
       {{"VAXTEL_URL", "u"}},
       StatsCommand{StatsSummary{}}},
      {"summary filter",
       {"--url", "s", "stats", "summary", "--url", "/p"},
       {},
       StatsCommand{StatsSummary{.filters = {.url = "/p"}}}},
      {"pageviews filter absent under a global URL",
       {"--url", "s", "stats", "pageviews"},
       {},
       StatsCommand{StatsPageviews{.unit = "day"}}},
      {"metrics filter",
       {"stats", "metrics", "-t", "path", "--url", "/m"},
       {{"VAXTEL_URL", "u"}},
       StatsCommand{StatsMetrics{.metric_type = "path", .url = "/m"}}},
      {"track website from its own option",
       {"-w", "a", "track", "e", "-w", "b"},
       {},
       cmd::Track{.event_name = "e", .website = "b"}},
      {"track website not filled by the variable",
       {"track", "e"},
       {{"VAXTEL_WEBSITE", "v"}, {"VAXTEL_URL", "u"}},
       cmd::Track{.event_name = "e"}},
      {"track page URL",
       {"track", "page_view", "--url", "/hello"},
       {{"VAXTEL_URL", "u"}},
       cmd::Track{.event_name = "page_view", .url = "/hello"}},
      {"login takes the key variable",
       {"auth", "login", "-u", "admin", "-p", "pw"},
       {{"VAXTEL_API_KEY", "k"}},
       AuthCommand{AuthLogin{.username = "admin", .password = "pw", .api_key = "k"}}},
      {"login takes the URL variable", {"auth", "login"}, {{"VAXTEL_URL", "u"}}, AuthCommand{AuthLogin{.url = "u"}}},
      {"login takes the global URL given before",
       {"--url", "g", "auth", "login"},
       {{"VAXTEL_URL", "u"}},
       AuthCommand{AuthLogin{.url = "g"}}},
      {"login takes the global key given between",
       {"auth", "--api-key", "g", "login"},
       {},
       AuthCommand{AuthLogin{.api_key = "g"}}},
      {"login's own values win",
       {"--url", "g", "auth", "login", "--url", "own", "--api-key", "k2"},
       {{"VAXTEL_API_KEY", "k"}},
       AuthCommand{AuthLogin{.url = "own", .api_key = "k2"}}},
      {"login takes an empty variable",
       {"auth", "login"},
       {{"VAXTEL_API_KEY", ""}},
       AuthCommand{AuthLogin{.api_key = ""}}},
      {"login without anything", {"auth", "login"}, {}, AuthCommand{AuthLogin{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadLine line = read_line(c.words, c.env);
    ASSERT_TRUE(line.cli) << line.text;
    // A failure names only the case label from the trace.
    EXPECT_TRUE(line.cli->command == c.want);
  }
}

TEST(DefinitionGlobals, IntegerValuesAndRepeatedOptions) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    bool accepted;
    // Compared with the error text up to its first line break.
    std::string message;  // first line of the error text
  };
  // An integer may have leading zeros. It may be negative only when attached with '='; as a
  // separate word, "-2" is taken as an option, so the option is reported as lacking a value.
  // 9223372036854775807 is the largest signed 64-bit value, and one more overflows. A global given
  // twice at one level is refused, even with short and long forms mixed.
  const std::vector<Case> cases = {
      {"leading zeros", {"me", "websites", "--page", "010"}, true, ""},
      {"negative after equals", {"me", "websites", "--page=-2"}, true, ""},
      {"largest value", {"admin", "users", "--page", "9223372036854775807"}, true, ""},
      {"negative as a separate word",
       {"me", "websites", "--page", "-2"},
       false,
       "error: a value is required for '--page <PAGE>' but none was supplied"},
      {"one above the largest value",
       {"admin", "users", "--page", "9223372036854775808"},
       false,
       "error: invalid value '9223372036854775808' for '--page <PAGE>': number too large to fit in target type"},
      {"word for a number",
       {"share", "list", "--page", "two"},
       false,
       "error: invalid value 'two' for '--page <PAGE>': invalid digit found in string"},
      {"limit as a separate negative word",
       {"stats", "metrics", "-t", "path", "--limit", "-1"},
       false,
       "error: a value is required for '--limit <LIMIT>' but none was supplied"},
      {"global flag twice at one level",
       {"--json", "--json", "today"},
       false,
       "error: the argument '--json' cannot be used multiple times"},
      {"global option twice at one level",
       {"stats", "summary", "-w", "a", "--website", "b"},
       false,
       "error: the argument '--website <WEBSITE>' cannot be used multiple times"},
      {"version below the root", {"stats", "--version"}, false, "error: unexpected argument '--version' found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadLine line = read_line(c.words);
    // Acceptance is judged by whether a record was produced.
    EXPECT_EQ(line.cli.has_value(), c.accepted) << line.text;
    if (!c.accepted) {
      // If the text has no line break, find returns npos and substr keeps the whole text.
      EXPECT_EQ(line.text.substr(0, line.text.find('\n')), c.message);
      // Usage errors exit with code 2.
      EXPECT_EQ(line.exit_code, 2);
    }
  }
  // "010" reads as decimal 10, not octal 8, and page_size keeps its default of 25. The extra
  // parentheses stop the commas inside the braces from splitting the macro arguments.
  EXPECT_TRUE((read_line({"me", "websites", "--page", "010"}).cli->command ==
               Commands{MeCommand{MeWebsites{.page = 10, .page_size = 25}}}));
}

// ---------------------------------------------------------------------------------------
// Readers: the record each group yields.

TEST(DefinitionReaders, TopLevelWithoutArguments) {
  // Each row is a label, the words of the line and the expected command record. A global flag
  // after a command leaves that command's record unchanged.
  expect_records({
      {"dashboard", {"dashboard"}, cmd::Dashboard{}},
      {"today", {"today"}, cmd::Today{}},
      {"health with a global flag", {"health", "--json"}, cmd::Health{}},
  });
}

// An empty value, given with '=' or as an empty word, is present and empty, not absent. config set
// takes any key, and a value beginning with a dash must follow "--".
TEST(DefinitionReaders, AuthAndConfig) {
  expect_records({
      {"login bare", {"auth", "login"}, AuthCommand{AuthLogin{}}},
      {"login with password",
       {"auth", "login", "-u", "admin", "-p", "plumbo", "--token-only"},
       AuthCommand{AuthLogin{.username = "admin", .password = "plumbo", .token_only = true}}},
      {"login long forms and empty texts",
       {"auth", "login", "--username=", "--password", ""},
       AuthCommand{AuthLogin{.username = "", .password = ""}}},
      {"logout", {"auth", "logout"}, AuthCommand{AuthLogout{}}},
      {"status", {"auth", "status"}, AuthCommand{AuthStatus{}}},
      {"verify", {"auth", "verify"}, AuthCommand{AuthVerify{}}},
      {"show", {"config", "show"}, ConfigCommand{ConfigShow{}}},
      {"set any key", {"config", "set", "colour", "Blue Sky"}, ConfigCommand{ConfigSet{"colour", "Blue Sky"}}},
      {"set dash value after separator",
       {"config", "set", "token", "--", "-abc"},
       ConfigCommand{ConfigSet{"token", "-abc"}}},
      {"set empty value", {"config", "set", "url", ""}, ConfigCommand{ConfigSet{"url", ""}}},
      {"get", {"config", "get", "url"}, ConfigCommand{ConfigGet{"url"}}},
      {"path", {"config", "path"}, ConfigCommand{ConfigPath{}}},
  });
}

TEST(DefinitionReaders, Me) {
  // Bare me, alone or with only a global, yields an empty MeCommand with no subcommand chosen.
  // Paging defaults to page 1 with 25 per page.
  expect_records({
      {"bare me", {"me"}, MeCommand{}},
      {"bare me with a global", {"me", "--json"}, MeCommand{}},
      {"profile", {"me", "profile"}, MeCommand{MeProfile{}}},
      {"password neither", {"me", "password"}, MeCommand{MePassword{}}},
      {"password current only", {"me", "password", "--current", "old"}, MeCommand{MePassword{.current = "old"}}},
      {"password both",
       {"me", "password", "--current", "old", "--new", "n3w"},
       MeCommand{MePassword{.current = "old", .new_ = "n3w"}}},
      {"websites defaults", {"me", "websites"}, MeCommand{MeWebsites{.page = 1, .page_size = 25}}},
      {"websites given",
       {"me", "websites", "--page", "3", "--page-size", "10", "-q", "blog"},
       MeCommand{MeWebsites{.page = 3, .page_size = 10, .query = "blog"}}},
      {"teams long query",
       {"me", "teams", "--query", "Ops Team"},
       MeCommand{MeTeams{.page = 1, .page_size = 25, .query = "Ops Team"}}},
  });
}

TEST(DefinitionReaders, Websites) {
  // reset's --yes may come before the positional id, and update fills only the fields given.
  expect_records({
      {"list defaults", {"websites", "list"}, WebsitesCommand{WebsitesList{.page = 1, .page_size = 25}}},
      {"list given",
       {"websites", "list", "-q", "shop", "--order-by", "name", "--page", "3"},
       WebsitesCommand{WebsitesList{.page = 3, .page_size = 25, .query = "shop", .order_by = "name"}}},
      {"get", {"websites", "get", "w1"}, WebsitesCommand{WebsitesGet{"w1"}}},
      {"create",
       {"websites", "create", "--name", "My Site", "--domain", "example.com", "--team-id", "t1"},
       WebsitesCommand{WebsitesCreate{.name = "My Site", .domain = "example.com", .team_id = "t1"}}},
      {"update bare", {"websites", "update", "w1"}, WebsitesCommand{WebsitesUpdate{.id = "w1"}}},
      {"update all",
       {"websites", "update", "w1", "--name", "N", "--domain", "d", "--share-id", "s"},
       WebsitesCommand{WebsitesUpdate{"w1", "N", "d", "s"}}},
      {"delete", {"websites", "delete", "w1"}, WebsitesCommand{WebsitesDelete{"w1"}}},
      {"reset without yes", {"websites", "reset", "w1"}, WebsitesCommand{WebsitesReset{"w1", false}}},
      {"reset with yes first", {"websites", "reset", "--yes", "w1"}, WebsitesCommand{WebsitesReset{"w1", true}}},
      {"transfer",
       {"websites", "transfer", "w1", "--user-id", "u"},
       WebsitesCommand{WebsitesTransfer{.id = "w1", .user_id = "u"}}},
      {"export", {"websites", "export", "w1", "-s", "7d"}, WebsitesCommand{WebsitesExport{.id = "w1", .start = "7d"}}},
      {"reports",
       {"websites", "reports", "w1", "--page-size", "5"},
       WebsitesCommand{WebsitesReports{.id = "w1", .page = 1, .page_size = 5}}},
  });
}

TEST(DefinitionReaders, Stats) {
  // The metric type "url" is kept as typed, and a unit or time zone is not checked while reading.
  // --limit=-3 shows that a negative attached value is accepted.
  expect_records({
      {"summary bare", {"stats", "summary"}, StatsCommand{StatsSummary{}}},
      {"summary all",
       {"stats", "summary",  "-s",         "2024-01-01", "-e",   "2024-01-31", "--period",  "7d", "--compare",
        "--url", "/p",       "--referrer", "r",          "--os", "o",          "--browser", "b",  "--country",
        "c",     "--region", "rg",         "--city",     "ct",   "--title",    "T"},
       StatsCommand{StatsSummary{"2024-01-01", "2024-01-31", "7d", true, "/p", "r", "o", "b", "c", "rg", "ct", "T"}}},
      {"active", {"stats", "active"}, StatsCommand{StatsActive{}}},
      {"pageviews default unit", {"stats", "pageviews"}, StatsCommand{StatsPageviews{.unit = "day"}}},
      {"pageviews given",
       {"stats", "pageviews", "--unit", "hour", "--tz", "Europe/Oslo", "--referrer", "x"},
       StatsCommand{StatsPageviews{.unit = "hour", .tz = "Europe/Oslo", .referrer = "x"}}},
      {"metrics alias kept",
       {"stats", "metrics", "-t", "url", "--limit", "5"},
       StatsCommand{StatsMetrics{.metric_type = "url", .limit = 5}}},
      {"metrics long type and country",
       {"stats", "metrics", "--type", "path", "--country", "NO", "--limit=-3"},
       StatsCommand{StatsMetrics{.metric_type = "path", .country = "NO", .limit = -3}}},
      {"breakdown", {"stats", "breakdown", "-t", "browser"}, StatsCommand{StatsBreakdown{.breakdown_type = "browser"}}},
      {"values",
       {"stats", "values", "-t", "browser", "-s", "7d"},
       StatsCommand{StatsValues{.metric_type = "browser", .start = "7d"}}},
      {"range", {"stats", "range"}, StatsCommand{StatsRange{}}},
      {"realtime", {"stats", "realtime"}, StatsCommand{StatsRealtime{}}},
  });
}

TEST(DefinitionReaders, EventsAndReplays) {
  // Zero and negative page numbers, and an unknown unit such as "fortnight", are accepted as read.
  expect_records({
      {"list defaults", {"events", "list"}, EventsCommand{EventsList{.page = 1, .page_size = 25}}},
      {"list given",
       {"events", "list", "-s", "7d", "-e", "today", "--query", "sign up", "--page", "2", "--page-size", "50"},
       EventsCommand{EventsList{"7d", "today", std::nullopt, "sign up", 2, 50}}},
      {"list zero and negative pages",
       {"events", "list", "--page", "0", "--page-size=-5"},
       EventsCommand{EventsList{.page = 0, .page_size = -5}}},
      {"series defaults", {"events", "series"}, EventsCommand{EventsSeries{.unit = "day"}}},
      {"series unit and zone kept",
       {"events", "series", "--unit", "fortnight", "--tz", "America/New_York"},
       EventsCommand{EventsSeries{.unit = "fortnight", .tz = "America/New_York"}}},
      {"data list",
       {"events", "data", "list", "-s", "7d", "-e", "today", "--event", "signup", "--page", "2", "--page-size", "50"},
       EventsCommand{EventDataCommand{EventDataList{"7d", "today", "signup", 2, 50}}}},
      {"data list defaults",
       {"events", "data", "list"},
       EventsCommand{EventDataCommand{EventDataList{.page = 1, .page_size = 25}}}},
      {"data fields",
       {"events", "data", "fields", "-s", "1d"},
       EventsCommand{EventDataCommand{EventDataFields{.start = "1d"}}}},
      {"data properties",
       {"events", "data", "properties", "-e", "now"},
       EventsCommand{EventDataCommand{EventDataProperties{.end = "now"}}}},
      {"data values",
       {"events", "data", "values", "--event", "signup", "--property-name", "plan"},
       EventsCommand{EventDataCommand{EventDataValues{.event = "signup", .property_name = "plan"}}}},
      {"data stats", {"events", "data", "stats"}, EventsCommand{EventDataCommand{EventDataStats{}}}},
      {"data get", {"events", "data", "get", "abc"}, EventsCommand{EventDataCommand{EventDataGet{"abc"}}}},
      {"replays list",
       {"replays", "list", "--period", "30d"},
       ReplaysCommand{ReplaysList{.period = "30d", .page = 1, .page_size = 25}}},
      {"replays list dates",
       {"replays", "list", "-s", "7d", "-e", "today", "--page", "4"},
       ReplaysCommand{ReplaysList{.start = "7d", .end = "today", .page = 4, .page_size = 25}}},
  });
}

TEST(DefinitionReaders, TrackBatchAdminShareApi) {
  // The method keeps the case typed ("post") and may follow -X directly, after '=' or as the next
  // word. "--" lets a path begin with a dash. --data is not checked for JSON while reading. Admin
  // records take the page first and the page size second.
  expect_records({
      {"track page view",
       {"track", "page_view", "--url", "/pricing"},
       cmd::Track{.event_name = "page_view", .url = "/pricing"}},
      {"track with data",
       {"track", "button_click", "-w", "w1", "--data", "{\"key\":\"val\"}", "--hostname", "h"},
       cmd::Track{"button_click", "w1", std::nullopt, "{\"key\":\"val\"}", "h"}},
      {"track name with spaces and non-JSON data",
       {"track", "big click", "--data", "not json"},
       cmd::Track{.event_name = "big click", .data = "not json"}},
      {"batch", {"batch", "--file", "events.json"}, cmd::Batch{"events.json"}},
      {"admin users", {"admin", "users"}, AdminCommand{AdminUsers{1, 25}}},
      {"admin teams", {"admin", "teams", "--page", "3", "--page-size", "100"}, AdminCommand{AdminTeams{3, 100}}},
      {"admin websites", {"admin", "websites", "--page-size", "0", "--page=-2"}, AdminCommand{AdminWebsites{-2, 0}}},
      {"admin config", {"admin", "config"}, AdminCommand{AdminConfig{}}},
      {"share list", {"share", "list"}, ShareCommand{ShareList{1, 25}}},
      {"share list with globals", {"share", "list", "-w", "w1", "--json"}, ShareCommand{ShareList{1, 25}}},
      {"share create", {"share", "create", "--name", "Acme client"}, ShareCommand{ShareCreate{"Acme client"}}},
      {"share create empty name", {"share", "create", "--name", ""}, ShareCommand{ShareCreate{""}}},
      {"share get", {"share", "get", "slug1"}, ShareCommand{ShareGet{"slug1"}}},
      {"share delete", {"share", "delete", "id1"}, ShareCommand{ShareDelete{"id1", false}}},
      {"share delete yes first", {"share", "delete", "--yes", "id1"}, ShareCommand{ShareDelete{"id1", true}}},
      {"share delete dash id", {"share", "delete", "--", "-id"}, ShareCommand{ShareDelete{"-id", false}}},
      {"api default method", {"api", "/api/websites"}, cmd::Api{"GET", "/api/websites", std::nullopt}},
      {"api everything",
       {"api", "-X", "post", "/api/websites", "--body", "{\"a\":1}"},
       cmd::Api{"post", "/api/websites", "{\"a\":1}"}},
      {"api attached method", {"api", "-XPATCH", "/x"}, cmd::Api{"PATCH", "/x", std::nullopt}},
      {"api method after equals", {"api", "-X=PUT", "/x"}, cmd::Api{"PUT", "/x", std::nullopt}},
      {"api long method and file body",
       {"api", "--method", "DELETE", "https://h/api/x", "--body", "@-"},
       cmd::Api{"DELETE", "https://h/api/x", "@-"}},
      {"api dash path", {"api", "--", "-weird"}, cmd::Api{"GET", "-weird", std::nullopt}},
      {"api globals after",
       {"api", "/api/websites", "--json", "--verbose"},
       cmd::Api{"GET", "/api/websites", std::nullopt}},
  });
}

TEST(DefinitionReaders, Boards) {
  // The --with list stays one string with its spaces, and an unknown component type is accepted
  // while reading.
  expect_records({
      {"list defaults", {"boards", "list"}, BoardsCommand{BoardsList{.page = 1, .page_size = 25}}},
      {"list given",
       {"boards", "list", "--page", "2", "--page-size", "50", "-q", "sales q"},
       BoardsCommand{BoardsList{2, 50, "sales q"}}},
      {"list long query", {"boards", "list", "--query", "sales q"}, BoardsCommand{BoardsList{1, 25, "sales q"}}},
      {"list zero and negative",
       {"boards", "list", "--page", "0", "--page-size=-1"},
       BoardsCommand{BoardsList{0, -1, std::nullopt}}},
      {"get", {"boards", "get", "12"}, BoardsCommand{BoardsGet{"12"}}},
      {"components bare", {"boards", "components"}, BoardsCommand{BoardsComponents{}}},
      {"components of a type",
       {"boards", "components", "MetricsTable"},
       BoardsCommand{BoardsComponents{"MetricsTable"}}},
      {"components of an unknown type", {"boards", "components", "nope"}, BoardsCommand{BoardsComponents{"nope"}}},
      {"scaffold bare", {"boards", "scaffold"}, BoardsCommand{BoardsScaffold{}}},
      {"scaffold with globals", {"boards", "scaffold", "-w", "5", "--json"}, BoardsCommand{BoardsScaffold{}}},
      {"scaffold list kept whole",
       {"boards", "scaffold", "--with", "WorldMap, TextBlock", "--name", ""},
       BoardsCommand{BoardsScaffold{"WorldMap, TextBlock", ""}}},
      {"create", {"boards", "create", "--body", "@b.json"}, BoardsCommand{BoardsCreate{"@b.json", false}}},
      {"create unchecked",
       {"boards", "create", "--no-validate", "--body", "{}"},
       BoardsCommand{BoardsCreate{"{}", true}}},
      {"update from stdin", {"boards", "update", "12", "--body", "@-"}, BoardsCommand{BoardsUpdate{"12", "@-", false}}},
      {"delete", {"boards", "delete", "12"}, BoardsCommand{BoardsDelete{"12", false}}},
      {"delete confirmed", {"boards", "delete", "12", "--yes"}, BoardsCommand{BoardsDelete{"12", true}}},
  });
}

TEST(DefinitionReaders, LinesTheParserRejects) {
  // Each row is a label, the words and the expected start of the error. Command names are
  // case-sensitive. After config set, "-abc" is read as short options, so the error names "-a". A
  // flag given a value with '=' is refused. A missing required argument is matched by its heading
  // line only.
  expect_refused({
      {"surplus word", {"today", "yesterday"}, "error: unexpected argument 'yesterday' found"},
      {"wrong case", {"Stats"}, "error: unrecognized subcommand 'Stats'"},
      {"wrong case below", {"stats", "Summary"}, "error: unrecognized subcommand 'Summary'"},
      {"unknown word after me", {"me", "nope"}, "error: unrecognized subcommand 'nope'"},
      {"status takes nothing", {"auth", "status", "x"}, "error: unexpected argument 'x' found"},
      {"flag with value",
       {"auth", "login", "--token-only=x"},
       "error: unexpected value 'x' for '--token-only' found; no more were expected"},
      {"set without value", {"config", "set", "url"}, "error: the following required arguments were not provided:"},
      {"dash value", {"config", "set", "token", "-abc"}, "error: unexpected argument '-a' found"},
      {"get with extra word", {"config", "get", "url", "x"}, "error: unexpected argument 'x' found"},
      {"events list has no short query", {"events", "list", "-q", "x"}, "error: unexpected argument '-q' found"},
      {"series has no paging", {"events", "series", "--page", "2"}, "error: unexpected argument '--page' found"},
      {"values without property",
       {"events", "data", "values", "--event", "signup"},
       "error: the following required arguments were not provided:"},
      {"event option only on list and values",
       {"events", "data", "fields", "--event", "x"},
       "error: unexpected argument '--event' found"},
      {"replays has no query", {"replays", "list", "--query", "x"}, "error: unexpected argument '--query' found"},
      {"create without domain",
       {"websites", "create", "--name", "x"},
       "error: the following required arguments were not provided:"},
      {"delete has no yes", {"websites", "delete", "w1", "--yes"}, "error: unexpected argument '--yes' found"},
      {"metrics without type", {"stats", "metrics"}, "error: the following required arguments were not provided:"},
      {"active takes no filter", {"stats", "active", "--os", "x"}, "error: unexpected argument '--os' found"},
      {"track without name", {"track", "--url", "/x"}, "error: the following required arguments were not provided:"},
      {"track second word", {"track", "a", "b"}, "error: unexpected argument 'b' found"},
      {"batch without file", {"batch"}, "error: the following required arguments were not provided:"},
      {"batch file without value",
       {"batch", "--file"},
       "error: a value is required for '--file <FILE>' but none was supplied"},
      {"admin config has no page", {"admin", "config", "--page", "2"}, "error: unexpected argument '--page' found"},
      {"share list has no name", {"share", "list", "--name", "x"}, "error: unexpected argument '--name' found"},
      {"share get two words", {"share", "get", "a", "b"}, "error: unexpected argument 'b' found"},
      {"share yes takes no value",
       {"share", "delete", "id", "--yes=true"},
       "error: unexpected value 'true' for '--yes' found; no more were expected"},
      {"share delete without id",
       {"share", "delete", "--yes"},
       "error: the following required arguments were not provided:"},
      {"api without path", {"api"}, "error: the following required arguments were not provided:"},
      {"api second path", {"api", "/a", "/b"}, "error: unexpected argument '/b' found"},
      {"api method twice",
       {"api", "-X", "GET", "--method", "PUT", "/a"},
       "error: the argument '--method <METHOD>' cannot be used multiple times"},
      {"sessions has no such subcommand", {"sessions", "lists"}, "error: unrecognized subcommand 'lists'"},
      {"boards page not a number",
       {"boards", "list", "--page", "x"},
       "error: invalid value 'x' for '--page <PAGE>': invalid digit found in string"},
      {"boards get without id", {"boards", "get"}, "error: the following required arguments were not provided:"},
      {"boards create without body",
       {"boards", "create"},
       "error: the following required arguments were not provided:"},
      {"boards update without id",
       {"boards", "update", "--body", "{}"},
       "error: the following required arguments were not provided:"},
      {"boards delete has no -y", {"boards", "delete", "12", "-y"}, "error: unexpected argument '-y' found"},
      {"boards delete has no --no-validate",
       {"boards", "delete", "12", "--no-validate"},
       "error: unexpected argument '--no-validate' found"},
      {"boards create has no --yes",
       {"boards", "create", "--body", "{}", "--yes"},
       "error: unexpected argument '--yes' found"},
  });
}

// A word after a credential's option may be the credential meant for it: the usage error
// names the form to use and never repeats the word.
TEST(DefinitionReaders, ACredentialBeginningWithADashIsNotEchoed) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    // The option as the error quotes it, with its value name.
    std::string option;  // as the message shows it
    // The attached form with '=' that the tip suggests.
    std::string typed;   // the name the tip tells to attach the value to
  };
  // Each "-x7secret" begins with a dash, so the parser takes it as an option and reports the
  // credential's option as lacking a value. The rows cover globals before and after the command,
  // and the password and access-code options of subcommands.
  const std::vector<Case> cases = {
      {"global key", {"--api-key", "-x7secret", "today"}, "--api-key <API_KEY>", "--api-key=<API_KEY>"},
      {"global key after the command",
       {"today", "--api-key", "-x7secret"},
       "--api-key <API_KEY>",
       "--api-key=<API_KEY>"},
      {"global token", {"--token", "-x7secret", "today"}, "--token <TOKEN>", "--token=<TOKEN>"},
      {"login key", {"auth", "login", "--api-key", "-x7secret"}, "--api-key <API_KEY>", "--api-key=<API_KEY>"},
      {"login password", {"auth", "login", "-p", "-x7secret"}, "--password <PASSWORD>", "--password=<PASSWORD>"},
      {"current password",
       {"me", "password", "--current", "-x7secret", "--new", "n"},
       "--current <CURRENT>",
       "--current=<CURRENT>"},
      {"new password", {"me", "password", "--current", "c", "--new", "-x7secret"}, "--new <NEW>", "--new=<NEW>"},
      {"new user's password",
       {"users", "create", "--username", "u", "--password", "-x7secret"},
       "--password <PASSWORD>",
       "--password=<PASSWORD>"},
      {"user's new password",
       {"users", "update", "u1", "--password", "-x7secret"},
       "--password <PASSWORD>",
       "--password=<PASSWORD>"},
      {"access code to join",
       {"teams", "join", "--access-code", "-x7secret"},
       "--access-code <ACCESS_CODE>",
       "--access-code=<ACCESS_CODE>"},
      {"team's new access code",
       {"teams", "update", "t1", "--access-code", "-x7secret"},
       "--access-code <ACCESS_CODE>",
       "--access-code=<ACCESS_CODE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadLine line = read_line(c.words);
    ASSERT_FALSE(line.cli);
    EXPECT_EQ(line.exit_code, 2);
    // The text must begin with the error line, a blank line and the tip; anything may follow.
    EXPECT_TRUE(line.text.starts_with("error: a value is required for '" + c.option +
                                      "' but none was supplied\n\n"
                                      "  tip: to pass a value beginning with '-', use '" +
                                      c.typed + "'\n"))
        << line.text;
    // The refused word must not appear anywhere in the output, so a credential typed here is never
    // printed back.
    EXPECT_EQ(line.text.find("x7secret"), std::string::npos) << line.text;
  }
}

// A hand-built root lets the parser accept two lines that parse_commands cannot map to a record:
// one with no subcommand and one with a subcommand it does not know.
TEST(DefinitionReaders, TopLevelReaderErrors) {
  Command root("vaxtel");
  root.subcommand(Command("bogus"));
  // The first word is the program name, and the empty environment keeps variables out of the
  // result.
  argparse::ParseOutcome bare = argparse::parse(root, {"vaxtel"}, test::env_of({}));
  // The parser accepts the bare line because this root does not require a subcommand.
  ASSERT_EQ(bare.kind, OutcomeKind::parsed);
  auto none = parse_commands(bare.matches);
  ASSERT_FALSE(none);
  // The reader gives the same error the parser uses for a missing subcommand.
  EXPECT_EQ(none.error(), argparse::missing_subcommand_error());

  argparse::ParseOutcome unknown = argparse::parse(root, {"vaxtel", "bogus"}, test::env_of({}));
  ASSERT_EQ(unknown.kind, OutcomeKind::parsed);
  auto bad = parse_commands(unknown.matches);
  ASSERT_FALSE(bad);
  // The unknown name is carried into the error text.
  EXPECT_EQ(bad.error(), argparse::invalid_subcommand_error("bogus"));
}

}  // namespace
}  // namespace vaxtel::cli
