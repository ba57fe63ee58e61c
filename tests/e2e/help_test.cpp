// The built binary's help, version and usage errors: streams, exit statuses and exact
// texts as a user or a script sees them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/parser_helpers.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

// The expected root help, byte for byte. The empty values after "env: VAXTEL_URL=" and "env:
// VAXTEL_WEBSITE=" hold only when the child runs without those variables;
// BoundVariablesShowInTheHelp shows a set value printed after the '='. Unlike the lower pages
// built from k_global_options, this page also lists -V/--version, and it ends with the
// getting-started block rather than the -h line.
const std::string k_root_help =
    "CLI for self-hosted Vaxtel analytics instances\n"
    "\n"
    "Usage: vaxtel [OPTIONS] <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  dashboard  Quick dashboard overview for the default website\n"
    "  today      Today's stats snapshot for the default website\n"
    "  health     Check if the Vaxtel instance is reachable\n"
    "  auth       Authentication: login, logout, verify\n"
    "  config     Manage CLI configuration\n"
    "  me         Current user profile and account\n"
    "  websites   Website management\n"
    "  stats      Website analytics and statistics\n"
    "  events     Event tracking data\n"
    "  sessions   Session analytics\n"
    "  replays    Session replays (list recordings + playback links)\n"
    "  users      User management (admin)\n"
    "  teams      Team management\n"
    "  reports    Report management and generation\n"
    "  segments   Segment management\n"
    "  boards     Custom dashboards (boards) \xE2\x80\x94 list, build, and discover widgets\n"
    "  links      Short link management\n"
    "  pixels     Tracking pixel management\n"
    "  track      Send a tracking event\n"
    "  batch      Send batch tracking events from a file\n"
    "  admin      Admin operations\n"
    "  share      Shared link access\n"
    "  api        Raw API requests\n"
    "  help       Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "      --url <URL>          Vaxtel instance URL [env: VAXTEL_URL=]\n"
    "  -w, --website <WEBSITE>  Default website ID [env: VAXTEL_WEBSITE=]\n"
    "      --json               Output as JSON\n"
    "      --verbose            Enable verbose/debug output\n"
    "      --no-color           Disable colored output\n"
    "  -h, --help               Print help\n"
    "  -V, --version            Print version\n"
    "\n"
    "Getting started:\n"
    "  vaxtel auth login --url https://analytics.example.com\n"
    "  vaxtel websites list\n"
    "  vaxtel stats summary -w <website-id>\n"
    "  vaxtel track \"page_view\" -w <website-id> --url /hello\n"
    "  vaxtel today\n";

// The global options as every level below the root lists them.
const std::string k_global_options =
    "      --url <URL>          Vaxtel instance URL [env: VAXTEL_URL=]\n"
    "  -w, --website <WEBSITE>  Default website ID [env: VAXTEL_WEBSITE=]\n"
    "      --json               Output as JSON\n"
    "      --verbose            Enable verbose/debug output\n"
    "      --no-color           Disable colored output\n"
    "  -h, --help               Print help\n";

// The stats group page, assembled so that its options block is exactly k_global_options. The
// adjacent literals join first, and "Options:\n" + k_global_options compiles because the right
// operand is a std::string. Stats adds no options of its own, so a new stats-level flag would
// change this text.
const std::string k_stats_help =
    "Website analytics and statistics\n"
    "\n"
    "Usage: vaxtel stats [OPTIONS] <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  summary    Aggregated website statistics\n"
    "  active     Currently active visitors\n"
    "  pageviews  Pageview statistics over time\n"
    "  metrics    Metric totals (by URL, referrer, browser, OS, etc.)\n"
    "  breakdown  Breakdown by dimension\n"
    "  values     Get values for a specific metric type\n"
    "  range      Date range of available data for this website\n"
    "  realtime   Realtime visitor data\n"
    "  help       Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n" +
    k_global_options +
    "\n"
    "Examples:\n"
    "  vaxtel stats summary\n"
    "  vaxtel stats active\n"
    "  vaxtel stats metrics --type path\n"
    "  vaxtel stats breakdown --type browser\n";

// Every spelling that should print the root help, plus both version flags, must exit 0 with the
// text on stdout and nothing on stderr, so a script can pipe it. A leading global --json does not
// turn the help or version output into JSON.
TEST(HelpE2e, RootHelpAndVersionGoToStandardOutput) {
  // args go to the binary as given, and out is the whole expected stdout, compared exactly.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The three help spellings and the two version flags, each expected to give identical output
  // whatever its form.
  const std::vector<Case> cases = {
      {{"--help"}, k_root_help},           {{"-h"}, k_root_help},      {{"help"}, k_root_help},
      {{"--json", "--help"}, k_root_help}, {{"-V"}, "vaxtel 0.1.0\n"}, {{"--version"}, "vaxtel 0.1.0\n"},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the first argument only, so the {"--json", "--help"} case
    // shows up as "--json".
    SCOPED_TRACE(c.args.front());
    const RunResult r = run_cli(c.args);
    // Streaming r into the message prints the whole run result when the status check fails, which
    // exposes stderr when an unexpected error occurs.
    EXPECT_EQ(r.exit_code, 0) << r;
    // This is an exact match, so a lost trailing newline or a changed column width fails the test.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// Environment values bound to options appear in the help, while hidden options leave no trace on
// the page.
TEST(HelpE2e, BoundVariablesShowInTheHelp) {
  // RunOptions.env adds these variables to the child's environment. The URL is expected to be
  // echoed, and the API key value never.
  const RunResult r =
      run_cli({"--help"}, RunOptions{.env = {{"VAXTEL_URL", "https://a.example"}, {"VAXTEL_API_KEY", "secret-key"}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  // The bound value lands between "VAXTEL_URL=" and "]", on the same padded line as the unset form
  // in k_root_help, so the column widths do not change.
  EXPECT_NE(r.out.find("      --url <URL>          Vaxtel instance URL [env: VAXTEL_URL=https://a.example]\n"),
            std::string::npos)
      << r.out;
  // The key's value, and the two flag names checked below, must be absent from the whole page;
  // npos from find means not found.
  EXPECT_EQ(r.out.find("secret-key"), std::string::npos) << "hidden options show nothing";
  EXPECT_EQ(r.out.find("--token"), std::string::npos);
  EXPECT_EQ(r.out.find("--api-key"), std::string::npos);
}

// Full pages for chosen subcommands, compared exactly. The first four cases are the four routes to
// the same stats page: the flag after the group, help before the group, help after it, and the
// short flag.
TEST(HelpE2e, SubcommandHelpPages) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Where a subcommand's own --url (a link's target) takes the place of the global one.
  const std::string globals_but_url = k_global_options.substr(k_global_options.find('\n') + 1);
  // links create and links update list their own --url (the link target), so their pages take
  // globals_but_url. It drops the first line of k_global_options, the global --url line, by
  // cutting after that line's first '\n'. The pixels pages keep the full global block. track
  // prints its own -w and --url descriptions in place of the global ones, so its page is spelled
  // out whole.
  const std::vector<Case> cases = {
      {{"stats", "--help"}, k_stats_help},
      {{"help", "stats"}, k_stats_help},
      {{"stats", "help"}, k_stats_help},
      {{"stats", "-h"}, k_stats_help},
      {{"admin", "users", "--help"},
       "Admin user management\n\nUsage: vaxtel admin users [OPTIONS]\n\nOptions:\n"
       "      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"
       "      --url <URL>              Vaxtel instance URL [env: VAXTEL_URL=]\n"
       "  -w, --website <WEBSITE>      Default website ID [env: VAXTEL_WEBSITE=]\n"
       "      --json                   Output as JSON\n"
       "      --verbose                Enable verbose/debug output\n"
       "      --no-color               Disable colored output\n"
       "  -h, --help                   Print help\n"},
      {{"help", "share", "delete"},
       "Delete (revoke) a share link by its ID\n\nUsage: vaxtel share delete [OPTIONS] <ID>\n\nArguments:\n"
       "  <ID>  Share ID (the `id` from `share list`, not the slug)\n\nOptions:\n"
       "      --yes                Skip confirmation\n"
       "      --url <URL>          Vaxtel instance URL [env: VAXTEL_URL=]\n"
       "  -w, --website <WEBSITE>  Default website ID [env: VAXTEL_WEBSITE=]\n"
       "      --json               Output as JSON\n"
       "      --verbose            Enable verbose/debug output\n"
       "      --no-color           Disable colored output\n"
       "  -h, --help               Print help\n"},
      {{"api", "--help"},
       "Raw API requests\n\nUsage: vaxtel api [OPTIONS] <PATH>\n\nArguments:\n"
       "  <PATH>  API path (e.g. /api/websites)\n\nOptions:\n"
       "  -X, --method <METHOD>    HTTP method (GET, POST, PUT, DELETE) [default: GET]\n"
       "      --body <BODY>        Request body (JSON string or @file.json)\n"
       "      --url <URL>          Vaxtel instance URL [env: VAXTEL_URL=]\n"
       "  -w, --website <WEBSITE>  Default website ID [env: VAXTEL_WEBSITE=]\n"
       "      --json               Output as JSON\n"
       "      --verbose            Enable verbose/debug output\n"
       "      --no-color           Disable colored output\n"
       "  -h, --help               Print help\n"},
      {{"track", "--help"},
       "Send a tracking event\n\nUsage: vaxtel track [OPTIONS] <EVENT_NAME>\n\nArguments:\n"
       "  <EVENT_NAME>  Event name\n\nOptions:\n"
       "  -w, --website <WEBSITE>    Website ID override\n"
       "      --url <URL>            Page URL\n"
       "      --data <DATA>          Custom data as JSON\n"
       "      --hostname <HOSTNAME>  Hostname override\n"
       "      --json                 Output as JSON\n"
       "      --verbose              Enable verbose/debug output\n"
       "      --no-color             Disable colored output\n"
       "  -h, --help                 Print help\n\n"
       "Examples:\n  vaxtel track \"button_click\" -w <website-id> --data '{\"key\":\"val\"}'\n"
       "  vaxtel track \"page_view\" --url /pricing\n"},
      {{"batch", "--help"},
       "Send batch tracking events from a file\n\nUsage: vaxtel batch [OPTIONS] --file <FILE>\n\nOptions:\n"
       "      --file <FILE>        JSON file with array of events\n" +
           k_global_options + "\nExamples:\n  vaxtel batch --file events.json\n"},
      {{"links", "create", "--help"},
       "Create a short link\n\nUsage: vaxtel links create [OPTIONS] --name <NAME> --url <URL> --slug <SLUG>\n\n"
       "Options:\n"
       "      --name <NAME>        Link name\n"
       "      --url <URL>          Target URL\n"
       "      --slug <SLUG>        URL slug\n"
       "      --team-id <TEAM_ID>\n" +
           globals_but_url},
      {{"links", "update", "--help"},
       "Update a short link\n\nUsage: vaxtel links update [OPTIONS] <ID>\n\nArguments:\n  <ID>  Link ID\n\n"
       "Options:\n"
       "      --name <NAME>\n"
       "      --url <URL>\n"
       "      --slug <SLUG>        Slug (min 8 chars)\n" +
           globals_but_url},
      {{"pixels", "create", "--help"},
       "Create a tracking pixel\n\nUsage: vaxtel pixels create [OPTIONS] --name <NAME> --slug <SLUG>\n\n"
       "Options:\n"
       "      --name <NAME>\n"
       "      --slug <SLUG>        Pixel slug\n"
       "      --team-id <TEAM_ID>\n" +
           k_global_options},
      {{"pixels", "update", "--help"},
       "Update a tracking pixel\n\nUsage: vaxtel pixels update [OPTIONS] <ID>\n\nArguments:\n  <ID>  Pixel ID\n\n"
       "Options:\n"
       "      --name <NAME>\n"
       "      --slug <SLUG>        Slug (min 8 chars)\n" +
           k_global_options},
      {{"pixels", "list", "--help"},
       "List tracking pixels\n\nUsage: vaxtel pixels list [OPTIONS]\n\nOptions:\n"
       "      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"
       "      --url <URL>              Vaxtel instance URL [env: VAXTEL_URL=]\n"
       "  -w, --website <WEBSITE>      Default website ID [env: VAXTEL_WEBSITE=]\n"
       "      --json                   Output as JSON\n"
       "      --verbose                Enable verbose/debug output\n"
       "      --no-color               Disable colored output\n"
       "  -h, --help                   Print help\n"},
      {{"replays", "list", "--help"},
       "List recorded session replays for the default website\n\nUsage: vaxtel replays list [OPTIONS]\n\nOptions:\n"
       "  -s, --start <START>          Start date/time or relative (e.g. 7d, today)\n"
       "  -e, --end <END>              End date/time\n"
       "      --period <PERIOD>        Period shorthand (7d, 30d, 90d, 1y)\n"
       "      --page <PAGE>            [default: 1]\n"
       "      --page-size <PAGE_SIZE>  [default: 25]\n"
       "      --url <URL>              Vaxtel instance URL [env: VAXTEL_URL=]\n"
       "  -w, --website <WEBSITE>      Default website ID [env: VAXTEL_WEBSITE=]\n"
       "      --json                   Output as JSON\n"
       "      --verbose                Enable verbose/debug output\n"
       "      --no-color               Disable colored output\n"
       "  -h, --help                   Print help\n\n"
       "Each replay prints a playback URL \xE2\x80\x94 open it in a browser (logged in to\n"
       "Vaxtel) to watch the session. Use --json to get the playbackUrl field.\n\n"
       "Examples:\n  vaxtel replays list -w <website-id> -s 7d\n"
       "  vaxtel replays list --json | jq '.[].playbackUrl'\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments, each followed by a space, to make the trace label; {"help", "share",
    // "delete"} gives "help share delete ".
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = run_cli(c.args);
    // The same three checks as the root cases: status 0, exact stdout, and an empty stderr.
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// Every command's help: about line, usage line and the subcommands it lists.
TEST(HelpE2e, EveryGroupHasItsHelp) {
  // A lighter check than the exact pages. Each case pins only the head of the page, its tail and
  // the order of the listed subcommands, so option tables can change without touching this table.
  struct Case {
    // path holds the command words that come before the appended "--help". about and usage form
    // the page's opening lines.
    std::vector<std::string> path;
    std::string about;
    std::string usage;
    // The names expected in the Commands block, in this order; empty for leaf commands. The
    // trailing "help" entry is checked separately, after the loop.
    std::vector<std::string> subcommands;
    std::string ending;  // last line of the page
  };
  // The -h line closes the options block, so pages without an examples section end with these
  // characters.
  const std::string global_end = "Print help\n";
  // Pages that end with an examples section name their last example line as the ending instead.
  const std::vector<Case> cases = {
      {{"dashboard"}, "Quick dashboard overview for the default website", "vaxtel dashboard [OPTIONS]", {}, global_end},
      {{"today"}, "Today's stats snapshot for the default website", "vaxtel today [OPTIONS]", {}, global_end},
      {{"health"}, "Check if the Vaxtel instance is reachable", "vaxtel health [OPTIONS]", {}, global_end},
      {{"auth"},
       "Authentication: login, logout, verify",
       "vaxtel auth [OPTIONS] <COMMAND>",
       {"login", "logout", "status", "verify"},
       global_end},
      {{"auth", "login"},
       "Log in to an Vaxtel instance",
       "vaxtel auth login [OPTIONS]",
       {},
       "  TOKEN=$(vaxtel auth login -u admin -p plumbo --token-only)\n"},
      {{"config"},
       "Manage CLI configuration",
       "vaxtel config [OPTIONS] <COMMAND>",
       {"show", "set", "get", "path"},
       global_end},
      {{"config", "set"}, "Set a configuration value", "vaxtel config set [OPTIONS] <KEY> <VALUE>", {}, global_end},
      {{"me"},
       "Current user profile and account",
       "vaxtel me [OPTIONS] [COMMAND]",
       {"profile", "password", "websites", "teams"},
       global_end},
      {{"websites"},
       "Website management",
       "vaxtel websites [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete", "reset", "transfer", "export", "reports"},
       "  vaxtel websites create --name \"My Site\" --domain example.com\n"},
      {{"websites", "create"},
       "Create a new website",
       "vaxtel websites create [OPTIONS] --name <NAME> --domain <DOMAIN>",
       {},
       global_end},
      {{"stats"},
       "Website analytics and statistics",
       "vaxtel stats [OPTIONS] <COMMAND>",
       {"summary", "active", "pageviews", "metrics", "breakdown", "values", "range", "realtime"},
       "  vaxtel stats breakdown --type browser\n"},
      {{"stats", "metrics"},
       "Metric totals (by URL, referrer, browser, OS, etc.)",
       "vaxtel stats metrics [OPTIONS] --type <METRIC_TYPE>",
       {},
       global_end},
      {{"events"}, "Event tracking data", "vaxtel events [OPTIONS] <COMMAND>", {"list", "series", "data"}, global_end},
      {{"events", "data"},
       "Event data operations",
       "vaxtel events data [OPTIONS] <COMMAND>",
       {"list", "fields", "properties", "values", "stats", "get"},
       global_end},
      {{"events", "data", "get"},
       "Get a specific event data record",
       "vaxtel events data get [OPTIONS] <EVENT_ID>",
       {},
       global_end},
      {{"sessions"},
       "Session analytics",
       "vaxtel sessions [OPTIONS] <COMMAND>",
       {"list", "get", "activity", "properties", "stats", "weekly", "replays", "data"},
       global_end},
      {{"replays"},
       "Session replays (list recordings + playback links)",
       "vaxtel replays [OPTIONS] <COMMAND>",
       {"list"},
       global_end},
      {{"users"},
       "User management (admin)",
       "vaxtel users [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete", "websites", "teams"},
       global_end},
      {{"teams"},
       "Team management",
       "vaxtel teams [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete", "join", "websites", "links", "pixels", "users"},
       global_end},
      {{"teams", "users"},
       "Team user management",
       "vaxtel teams users [OPTIONS] <COMMAND>",
       {"list", "get", "add", "update", "remove"},
       global_end},
      {{"reports"},
       "Report management and generation",
       "vaxtel reports [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete", "breakdown", "funnel", "goal", "retention", "attribution",
        "journey", "revenue", "utm", "performance"},
       global_end},
      {{"segments"},
       "Segment management",
       "vaxtel segments [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete"},
       global_end},
      {{"boards"},
       "Custom dashboards (boards) \xE2\x80\x94 list, build, and discover widgets",
       "vaxtel boards [OPTIONS] <COMMAND>",
       {"list", "get", "components", "scaffold", "create", "update", "delete"},
       "  vaxtel boards create --body @b.json\n"},
      {{"links"},
       "Short link management",
       "vaxtel links [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete"},
       global_end},
      {{"pixels"},
       "Tracking pixel management",
       "vaxtel pixels [OPTIONS] <COMMAND>",
       {"list", "get", "create", "update", "delete"},
       global_end},
      {{"track"},
       "Send a tracking event",
       "vaxtel track [OPTIONS] <EVENT_NAME>",
       {},
       "  vaxtel track \"page_view\" --url /pricing\n"},
      {{"batch"},
       "Send batch tracking events from a file",
       "vaxtel batch [OPTIONS] --file <FILE>",
       {},
       "  vaxtel batch --file events.json\n"},
      {{"admin"},
       "Admin operations",
       "vaxtel admin [OPTIONS] <COMMAND>",
       {"users", "teams", "websites", "config"},
       global_end},
      {{"share"},
       "Shared link access",
       "vaxtel share [OPTIONS] <COMMAND>",
       {"list", "create", "get", "delete"},
       global_end},
      {{"share", "create"},
       "Create a public share link for the default website",
       "vaxtel share create [OPTIONS] --name <NAME>",
       {},
       "  vaxtel share create -w <website-id> --name \"Acme client\"\n"},
      {{"api"}, "Raw API requests", "vaxtel api [OPTIONS] <PATH>", {}, global_end},
  };
  for (const Case& c : cases) {
    // Copies the path so the shared case stays const, then asks for the help of the deepest
    // command.
    std::vector<std::string> args = c.path;
    args.push_back("--help");
    // Each case is traced by its usage string, because usage differs from case to case, while many
    // paths share their first word.
    SCOPED_TRACE(c.usage);
    const RunResult r = run_cli(args);
    // ASSERT returns from the whole test on failure, so one bad status skips all later cases
    // instead of checking an empty page.
    ASSERT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can only match at the start, so this is a prefix check. The page must
    // open with the about line, a blank line, "Usage: " plus the usage, and another blank line.
    EXPECT_EQ(r.out.rfind(c.about + "\n\nUsage: " + c.usage + "\n\n", 0), 0u) << r.out;
    // Guards the substr below: if out were shorter than ending, the size_t subtraction would wrap
    // and substr would throw.
    ASSERT_GE(r.out.size(), c.ending.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.ending.size()), c.ending) << r.out;
    // at is where the last found subcommand began, and each search starts there, so the names must
    // appear in the listed order. For teams, once "list" is found at some offset, "get" is
    // searched only from that offset on.
    std::size_t at = 0;
    for (const std::string& sub : c.subcommands) {
      // An entry must start a line with a two-space indent and have two spaces after the name, so
      // a name only matches as a whole entry, not inside a description or a longer name.
      const std::size_t found = r.out.find("\n  " + sub + "  ", at);
      EXPECT_NE(found, std::string::npos) << sub << " missing or out of order\n" << r.out;
      // On a miss, at is left unchanged, so the remaining names are still searched from the last
      // good position.
      at = found == std::string::npos ? at : found;
    }
    // A command counts as a group if it lists subcommands or its usage mentions COMMAND; "me"
    // qualifies through its optional [COMMAND]. Groups, and only groups, must show the generated
    // help entry, found either as a line of its own or as "help" padded before "Print this".
    // Leaves such as track, whose usage ends in <EVENT_NAME>, must show neither form.
    const bool group = !c.subcommands.empty() || c.usage.find("COMMAND") != std::string::npos;
    EXPECT_EQ(r.out.find("\n  help  ") != std::string::npos || r.out.find("help       Print this") != std::string::npos,
              group);
  }
}

// A group run without a subcommand behaves in two ways. With no relevant environment it prints its
// own help to stderr with status 2. Once VAXTEL_WEBSITE is set, it prints the missing-subcommand
// error instead.
TEST(HelpE2e, BareGroupsPrintHelpOnStandardErrorOrTheMissingSubcommand) {
  // These are the groups whose usage ends in a required <COMMAND>. "me" is left out because its
  // subcommand is optional.
  const std::vector<std::string> groups = {"auth",    "config", "websites", "stats",   "events",   "sessions",
                                           "replays", "users",  "teams",    "reports", "segments", "boards",
                                           "links",   "pixels", "admin",    "share"};
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    // The --help run supplies the expected text, so these checks follow any page change without
    // duplicating the page.
    const RunResult help = run_cli({group, "--help"});
    const RunResult bare = run_cli({group});
    EXPECT_EQ(bare.exit_code, 2) << bare;
    EXPECT_EQ(bare.out, "");
    // The bare run's stderr must equal, byte for byte, what --help writes to stdout.
    EXPECT_EQ(bare.err, help.out);

    const RunResult with_env = run_cli({group}, RunOptions{.env = {{"VAXTEL_WEBSITE", "w1"}}});
    EXPECT_EQ(with_env.exit_code, 2) << with_env;
    EXPECT_EQ(with_env.out, "");
    // Only the first line is compared. If there were no newline, find would return npos and substr
    // would take the whole string.
    EXPECT_EQ(with_env.err.substr(0, with_env.err.find('\n')),
              "error: 'vaxtel " + group + "' requires a subcommand but one was not provided");
  }
  // A nested group run without its subcommand follows the same rule as a top-level group.
  const RunResult nested = run_cli({"events", "data"});
  EXPECT_EQ(nested.exit_code, 2);
  EXPECT_EQ(nested.err, run_cli({"events", "data", "--help"}).out);
}

// With no arguments and no environment, the root help goes to stderr with status 2, so a script
// sees a failure while a user still sees the page.
TEST(HelpE2e, BareRoot) {
  const RunResult bare = run_cli({});
  EXPECT_EQ(bare.exit_code, 2) << bare;
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err, k_root_help);

  // The error lists every root subcommand in the same order as the Commands block, including help,
  // and usage_tail supplies the ending for the root usage line.
  const std::string missing =
      "error: 'vaxtel' requires a subcommand but one was not provided\n"
      "  [subcommands: dashboard, today, health, auth, config, me, websites, stats, events, sessions, replays, "
      "users, teams, reports, segments, boards, links, pixels, track, batch, admin, share, api, help]\n" +
      usage_tail("vaxtel [OPTIONS] <COMMAND>");
  // Any one of these is enough to switch from the help page to this error: a set website variable,
  // a token variable that is set though empty, or a lone global flag. Each run must produce the
  // error exactly.
  for (const RunResult& r : {run_cli({}, RunOptions{.env = {{"VAXTEL_WEBSITE", "w1"}}}),
                             run_cli({}, RunOptions{.env = {{"VAXTEL_TOKEN", ""}}}), run_cli({"--json"})}) {
    EXPECT_EQ(r.exit_code, 2) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, missing);
  }
}

// Parse failures write nothing to stdout and exit with status 2. They give the exact message,
// followed by usage_tail for the usage of the command being parsed.
TEST(HelpE2e, UsageErrorsOnStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases cover an extra positional, a wrong-case subcommand with a suggestion, a missing
  // option value and a non-numeric one, a repeated global flag, and missing required options and
  // positionals, listed in declaration order. They also cover a group given only a flag, non-UTF-8
  // bytes in an argument, and --version below the root, where only --verbose is suggested because
  // -V appears only on the root page.
  const std::vector<Case> cases = {
      {{"today", "yesterday"}, "error: unexpected argument 'yesterday' found\n" + usage_tail("vaxtel today [OPTIONS]")},
      {{"Stats"},
       "error: unrecognized subcommand 'Stats'\n\n  tip: a similar subcommand exists: 'stats'\n" +
           usage_tail("vaxtel [OPTIONS] <COMMAND>")},
      {{"admin", "users", "--page"},
       "error: a value is required for '--page <PAGE>' but none was supplied\n" +
           usage_tail("vaxtel admin users [OPTIONS]")},
      {{"admin", "users", "--page", "two"},
       "error: invalid value 'two' for '--page <PAGE>': invalid digit found in string\n" +
           usage_tail("vaxtel admin users [OPTIONS]")},
      {{"--json", "--json", "today"},
       "error: the argument '--json' cannot be used multiple times\n" + usage_tail("vaxtel [OPTIONS] <COMMAND>")},
      {{"websites", "create", "--name", "x"},
       "error: the following required arguments were not provided:\n  --domain <DOMAIN>\n" +
           usage_tail("vaxtel websites create [OPTIONS] --name <NAME> --domain <DOMAIN>")},
      {{"config", "set"},
       "error: the following required arguments were not provided:\n  <KEY>\n  <VALUE>\n" +
           usage_tail("vaxtel config set [OPTIONS] <KEY> <VALUE>")},
      {{"stats", "--json"},
       "error: 'vaxtel stats' requires a subcommand but one was not provided\n"
       "  [subcommands: summary, active, pageviews, metrics, breakdown, values, range, realtime, help]\n" +
           usage_tail("vaxtel stats [OPTIONS] <COMMAND>")},
      {{"track", "\xff\xfe"},
       "error: invalid UTF-8 was detected in one or more arguments\n" +
           usage_tail("vaxtel track [OPTIONS] <EVENT_NAME>")},
      {{"stats", "--version"},
       "error: unexpected argument '--version' found\n\n  tip: a similar argument exists: '--verbose'\n" +
           usage_tail("vaxtel stats [OPTIONS] <COMMAND>")},
  };
  for (const Case& c : cases) {
    // The trace label is the first argument only, so the two admin cases share "admin", and the
    // two stats cases share "stats".
    SCOPED_TRACE(c.args.front());
    const RunResult r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, 2) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // Non-UTF-8 bytes in an environment value bound to an option are reported with the same first
  // line as a bad argument. The status is 2, the usage-error status, not the 1 seen once a line is
  // accepted.
  const RunResult bad_env = run_cli({"today"}, RunOptions{.env = {{"VAXTEL_URL", "\xc3("}}});
  EXPECT_EQ(bad_env.exit_code, 2) << bad_env;
  EXPECT_EQ(bad_env.err.substr(0, bad_env.err.find('\n')),
            "error: invalid UTF-8 was detected in one or more arguments");
}

// Lines that parse reach the command code, which here fails with status 1, distinct from the parse
// status 2.
TEST(HelpE2e, AcceptedLineGoesOnToDispatch) {
  // Nothing is configured, so each accepted line ends at the first setting it lacks.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"today"}, {"me"}, {"api", "/api/websites"}, {"stats", "summary"}}) {
    SCOPED_TRACE(args.front());
    const RunResult r = run_cli(args);
    // Status 1 shows the line was accepted and failed later; a parse error would give 2 and a
    // different message.
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, "");
    // Only the opening line is pinned, so any text that follows it may differ between commands.
    EXPECT_TRUE(r.err.starts_with("No Vaxtel URL configured.\n")) << r;
  }
  // With --json, even when it comes after the positional path, the same failure goes to stdout as
  // a JSON object whose "error" string holds the message with its newline escaped as \n. stderr
  // stays empty.
  const RunResult json = run_cli({"api", "/api/websites", "--json"});
  EXPECT_EQ(json.exit_code, 1) << json;
  EXPECT_TRUE(json.out.starts_with("{\"error\":\"No Vaxtel URL configured.\\n")) << json;
  EXPECT_EQ(json.err, "");
}

}  // namespace
}  // namespace vaxtel::test
