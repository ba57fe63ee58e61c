// The command-line parser library on small made-up trees: word forms, global options,
// help and usage-error texts, typed access and the value readers.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/help.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/argparse/reading.hpp"
#include "cli/argparse/values.hpp"
#include "tests/support/env_lookup.hpp"
#include "tests/support/parser_helpers.hpp"

namespace vaxtel::cli::argparse {
namespace {

using Env = std::map<std::string, std::string>;
using test::env_of;
using test::usage_tail;

// mytool is installed under another name than its root command, so usage lines (program
// name) and the version line (command name) can be told apart.
const std::string k_program_path = "/opt/bin/mytool";

// The root carries three globals: host with -H and TOOL_HOST, a hidden secret with TOOL_SECRET,
// and the quiet flag. run has a required positional, an i64 count defaulting to 3, a label and a
// flag. remote needs a subcommand: add defines its own host, which shadows the global, and a
// secret that falls back to the global. list requires name, and status takes nothing.
Command tool_tree() {
  Command root("tool");
  // about, version and after_help show up in the root help and version texts below. help_when_bare
  // turns a call with no words and no bound variable set into the help page printed as an error.
  root.about("A tool for tests")
      .version("1.2.3")
      .arg(Arg::option("host").short_name('H').env("TOOL_HOST").global().help("Server host"))
      .arg(Arg::option("secret").env("TOOL_SECRET").global().hidden().help("Secret"))
      .arg(Arg::flag("quiet").short_name('q').global().help("Less output"))
      .subcommand(Command("run")
                      .about("Run a job")
                      .arg(Arg::positional("job").required().help("Job name"))
                      .arg(Arg::option("count", ValueKind::i64).short_name('c').default_value("3").help("How many"))
                      .arg(Arg::option("label"))
                      .arg(Arg::flag("dry_run").short_name('n').help("Only show")))
      .subcommand(Command("remote")
                      .about("Remote jobs")
                      .require_subcommand()
                      .help_when_bare()
                      .subcommand(Command("add")
                                      .about("Add a remote")
                                      .arg(Arg::option("host").help("Host of the remote"))
                                      .arg(Arg::option("secret").falls_back_to_global().help("Remote secret")))
                      .subcommand(Command("list").about("List remotes").arg(Arg::option("name").required())))
      .subcommand(Command("status").about("Show status"))
      .require_subcommand()
      .help_when_bare()
      .after_help("Example:\n  tool run build\n");
  return root;
}

// Prepends the program path as the first word, as argv would carry it, and parses against a lookup
// built from the given map.
ParseOutcome run_parse(const Command& root, std::vector<std::string> words, const Env& env = {}) {
  words.insert(words.begin(), k_program_path);
  return parse(root, words, env_of(env));
}

// The hidden secret option is left out and help is listed as an added subcommand. -V appears only
// here at the root, and [env: TOOL_HOST=] shows the variable with an empty value when it is unset.
// The after_help text closes the page.
const std::string k_root_help =
    "A tool for tests\n"
    "\n"
    "Usage: mytool [OPTIONS] <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  run     Run a job\n"
    "  remote  Remote jobs\n"
    "  status  Show status\n"
    "  help    Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -H, --host <HOST>  Server host [env: TOOL_HOST=]\n"
    "  -q, --quiet        Less output\n"
    "  -h, --help         Print help\n"
    "  -V, --version      Print version\n"
    "\n"
    "Example:\n"
    "  tool run build\n";

// run's own arguments come before the inherited globals, and dry_run is spelt --dry-run. count
// shows its default, label has no help and so shows only its form, and neither -V nor a help
// subcommand appears.
const std::string k_run_help =
    "Run a job\n"
    "\n"
    "Usage: mytool run [OPTIONS] <JOB>\n"
    "\n"
    "Arguments:\n"
    "  <JOB>  Job name\n"
    "\n"
    "Options:\n"
    "  -c, --count <COUNT>  How many [default: 3]\n"
    "      --label <LABEL>\n"
    "  -n, --dry-run        Only show\n"
    "  -H, --host <HOST>    Server host [env: TOOL_HOST=]\n"
    "  -q, --quiet          Less output\n"
    "  -h, --help           Print help\n";

// add's own --host replaces the global, so -H and its env note are absent; the local secret is
// shown because, unlike the global one, it is not hidden.
const std::string k_remote_add_help =
    "Add a remote\n"
    "\n"
    "Usage: mytool remote add [OPTIONS]\n"
    "\n"
    "Options:\n"
    "      --host <HOST>      Host of the remote\n"
    "      --secret <SECRET>  Remote secret\n"
    "  -q, --quiet            Less output\n"
    "  -h, --help             Print help\n";

// A nested group lists its own subcommands plus help and inherits the visible globals, but not -V.
const std::string k_remote_help =
    "Remote jobs\n"
    "\n"
    "Usage: mytool remote [OPTIONS] <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  add   Add a remote\n"
    "  list  List remotes\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -H, --host <HOST>  Server host [env: TOOL_HOST=]\n"
    "  -q, --quiet        Less output\n"
    "  -h, --help         Print help\n";

// Optional members let a missing value show as none rather than as false, zero or empty, so the
// cases can tell an unset label from an empty one.
struct RunValues {
  std::optional<std::string> job;
  std::optional<std::int64_t> count;
  std::optional<std::string> label;
  std::optional<bool> dry_run;
  bool operator==(const RunValues&) const = default;
};

// Lets gtest print both sides readably when EXPECT_EQ on RunValues fails.
std::ostream& operator<<(std::ostream& os, const RunValues& v) {
  return os << "job=" << v.job.value_or("<none>") << " count=" << (v.count ? std::to_string(*v.count) : "<none>")
            << " label=" << v.label.value_or("<none>")
            << " dry_run=" << (v.dry_run ? (*v.dry_run ? "true" : "false") : "<none>");
}

// -nc7 sets dry_run and gives count the rest of the word, 7, and -c5 and -c=5 both give 5. A value
// after = may be negative or empty. After -- every word is positional, yet options given before it
// still count. A lone - is an ordinary word, and globals may sit before or after the subcommand.
TEST(ArgparseWords, OptionAndValueFormsOfOneLevel) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    RunValues want;
  };
  const std::vector<Case> cases = {
      {"defaults", {"run", "build"}, {"build", 3, std::nullopt, false}},
      {"long with equals", {"run", "--label=x", "build"}, {"build", 3, "x", false}},
      {"long then word", {"run", "--label", "x", "build"}, {"build", 3, "x", false}},
      {"long with equals and nothing after", {"run", "--label=", "build"}, {"build", 3, "", false}},
      {"empty word as value", {"run", "--label", "", "build"}, {"build", 3, "", false}},
      {"value with equals inside", {"run", "--label=a=b", "build"}, {"build", 3, "a=b", false}},
      {"short attached", {"run", "-c5", "build"}, {"build", 5, std::nullopt, false}},
      {"short with equals", {"run", "-c=5", "build"}, {"build", 5, std::nullopt, false}},
      {"short then word", {"run", "-c", "5", "build"}, {"build", 5, std::nullopt, false}},
      {"flag cluster ending in a value option", {"run", "-nc7", "build"}, {"build", 7, std::nullopt, true}},
      {"negative number after equals", {"run", "--count=-4", "build"}, {"build", -4, std::nullopt, false}},
      {"leading zeros", {"run", "--count", "010", "b"}, {"b", 10, std::nullopt, false}},
      {"explicit plus sign", {"run", "--count", "+8", "b"}, {"b", 8, std::nullopt, false}},
      {"dash word after the separator", {"run", "--", "-x"}, {"-x", 3, std::nullopt, false}},
      {"options before the separator still count", {"run", "-n", "--", "--label"}, {"--label", 3, std::nullopt, true}},
      {"lone dash is a positional", {"run", "-"}, {"-", 3, std::nullopt, false}},
      {"lone dash is a value", {"run", "--label", "-", "b"}, {"b", 3, "-", false}},
      {"options after the positional", {"run", "build", "--label", "x", "-n"}, {"build", 3, "x", true}},
      {"spaces and case kept", {"run", " Build Me "}, {" Build Me ", 3, std::nullopt, false}},
      {"global options between", {"-q", "run", "b", "-H", "h"}, {"b", 3, std::nullopt, false}},
  };
  // One tree serves every case, since parsing only reads it.
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On a parse failure the test stops and prints the parser's text.
    ParseOutcome outcome = run_parse(root, c.words);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    // take_subcommand moves run's matches out of the root; the values are then taken from them.
    auto sub = outcome.matches.take_subcommand();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->name, "run");
    // dry_run comes back false when not given, while label comes back none.
    RunValues got{sub->matches.take_text("job"), sub->matches.take_i64("count"), sub->matches.take_text("label"),
                  sub->matches.take_flag("dry_run")};
    EXPECT_EQ(got, c.want);
  }
}

// count reports default_value even though a value is present, and dry_run reports absent although
// reading it gives false. host, a global that was never given and has no variable, is absent at
// run's level too.
TEST(ArgparseWords, ValueSourcesAreRecorded) {
  const Command root = tool_tree();
  ParseOutcome outcome = run_parse(root, {"run", "b", "--label", "x"});
  ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
  auto sub = outcome.matches.take_subcommand();
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->matches.source("job"), ValueSource::command_line);
  EXPECT_EQ(sub->matches.source("label"), ValueSource::command_line);
  EXPECT_EQ(sub->matches.source("count"), ValueSource::default_value);
  EXPECT_EQ(sub->matches.source("dry_run"), ValueSource::absent);
  EXPECT_EQ(sub->matches.source("host"), ValueSource::absent);
}

// Every usage error ends with the usage line of the level where parsing stopped. A close spelling
// is suggested for a misspelt option or subcommand, including one that differs only in case. An
// unknown dash word gets the -- tip only where that level has positionals.
TEST(ArgparseErrors, UsageErrorTextsAndKinds) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    ErrorKind kind;
    std::string text;
  };
  // usage_tail builds, from a usage line, the part that every error text ends with.
  const std::string run_usage = usage_tail("mytool run [OPTIONS] <JOB>");
  const std::string root_usage = usage_tail("mytool [OPTIONS] <COMMAND>");
  // A negative number given as a separate word is a missing value with an = tip, and values are
  // strict decimal i64. A flag may not be given twice at one level, even by short and long forms.
  // A set bound variable, even an empty or hidden one, keeps a bare call from showing help. After
  // -- no subcommand is recognised, and invalid UTF-8 in a word, value or variable is its own
  // error. Control and direction characters are escaped so the message stays on one line, and an
  // error met before --help wins.
  const std::vector<Case> cases = {
      {.name = "surplus word",
       .words = {"run", "b", "extra"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument 'extra' found\n" + run_usage},
      {.name = "word on a level without positionals",
       .words = {"status", "now"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument 'now' found\n" + usage_tail("mytool status [OPTIONS]")},
      {.name = "misspelt long option",
       .words = {"run", "--lable", "x", "b"},
       .kind = ErrorKind::unknown_argument,
       .text =
           "error: unexpected argument '--lable' found\n\n  tip: a similar argument exists: '--label'\n" + run_usage},
      {.name = "unknown long option with value",
       .words = {"run", "--zzz=1"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '--zzz' found\n\n  tip: to pass '--zzz' as a value, use '-- --zzz'\n" +
               run_usage},
      {.name = "unknown long option without positionals",
       .words = {"status", "--zzz"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '--zzz' found\n" + usage_tail("mytool status [OPTIONS]")},
      {.name = "unknown short option",
       .words = {"run", "b", "-Z"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '-Z' found\n\n  tip: to pass '-Z' as a value, use '-- -Z'\n" + run_usage},
      {.name = "unknown short inside a cluster",
       .words = {"run", "b", "-nx"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n" + run_usage},
      {.name = "version below the root",
       .words = {"run", "b", "-V"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '-V' found\n\n  tip: to pass '-V' as a value, use '-- -V'\n" + run_usage},
      {.name = "negative number as a separate word",
       .words = {"run", "b", "--count", "-1"},
       .kind = ErrorKind::missing_value,
       .text = "error: a value is required for '--count <COUNT>' but none was supplied\n\n"
               "  tip: to pass '-1' as a value, use '--count=-1'\n" +
               run_usage},
      {.name = "value missing at the end",
       .words = {"run", "b", "-c"},
       .kind = ErrorKind::missing_value,
       .text = "error: a value is required for '--count <COUNT>' but none was supplied\n" + run_usage},
      {.name = "option where the value should be",
       .words = {"run", "b", "--label", "--quiet"},
       .kind = ErrorKind::missing_value,
       .text = "error: a value is required for '--label <LABEL>' but none was supplied\n" + run_usage},
      {.name = "not a number",
       .words = {"run", "b", "--count", "x1"},
       .kind = ErrorKind::invalid_value,
       .text = "error: invalid value 'x1' for '--count <COUNT>': invalid digit found in string\n" + run_usage},
      {.name = "decimal fraction",
       .words = {"run", "b", "--count", "1.5"},
       .kind = ErrorKind::invalid_value,
       .text = "error: invalid value '1.5' for '--count <COUNT>': invalid digit found in string\n" + run_usage},
      {.name = "one above the maximum",
       .words = {"run", "b", "--count", "9223372036854775808"},
       .kind = ErrorKind::invalid_value,
       .text =
           "error: invalid value '9223372036854775808' for '--count <COUNT>': number too large to fit in target type\n" +
           run_usage},
      {.name = "one below the minimum",
       .words = {"run", "b", "--count=-9223372036854775809"},
       .kind = ErrorKind::invalid_value,
       .text =
           "error: invalid value '-9223372036854775809' for '--count <COUNT>': number too small to fit in target type\n" +
           run_usage},
      {.name = "empty number",
       .words = {"run", "b", "--count="},
       .kind = ErrorKind::invalid_value,
       .text = "error: invalid value '' for '--count <COUNT>': cannot parse integer from empty string\n" + run_usage},
      {.name = "option twice",
       .words = {"run", "b", "--label", "x", "--label", "y"},
       .kind = ErrorKind::repeated_argument,
       .text = "error: the argument '--label <LABEL>' cannot be used multiple times\n" + run_usage},
      {.name = "flag twice by short and long",
       .words = {"run", "b", "-n", "--dry-run"},
       .kind = ErrorKind::repeated_argument,
       .text = "error: the argument '--dry-run' cannot be used multiple times\n" + run_usage},
      {.name = "global twice at one level",
       .words = {"-q", "-q", "status"},
       .kind = ErrorKind::repeated_argument,
       .text = "error: the argument '--quiet' cannot be used multiple times\n" + root_usage},
      {.name = "flag given a value",
       .words = {"run", "b", "--dry-run=yes"},
       .kind = ErrorKind::unexpected_value,
       .text = "error: unexpected value 'yes' for '--dry-run' found; no more were expected\n" + run_usage},
      {.name = "missing positional",
       .words = {"run"},
       .kind = ErrorKind::missing_required_argument,
       .text = "error: the following required arguments were not provided:\n  <JOB>\n" + run_usage},
      {.name = "missing required option",
       .words = {"remote", "list"},
       .kind = ErrorKind::missing_required_argument,
       .text = "error: the following required arguments were not provided:\n  --name <NAME>\n" +
               usage_tail("mytool remote list [OPTIONS] --name <NAME>")},
      {.name = "misspelt subcommand",
       .words = {"stat"},
       .kind = ErrorKind::invalid_subcommand,
       .text = "error: unrecognized subcommand 'stat'\n\n  tip: a similar subcommand exists: 'status'\n" + root_usage},
      {.name = "subcommand in the wrong case",
       .words = {"Run"},
       .kind = ErrorKind::invalid_subcommand,
       .text = "error: unrecognized subcommand 'Run'\n\n  tip: a similar subcommand exists: 'run'\n" + root_usage},
      {.name = "after the separator no subcommand is recognised",
       .words = {"--", "run"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument 'run' found\n" + root_usage},
      {.name = "global flag but no subcommand",
       .words = {"-q"},
       .kind = ErrorKind::missing_subcommand,
       .text = "error: 'mytool' requires a subcommand but one was not provided\n"
               "  [subcommands: run, remote, status, help]\n" +
               root_usage},
      {.name = "bound variable set but empty",
       .env = {{"TOOL_HOST", ""}},
       .kind = ErrorKind::missing_subcommand,
       .text = "error: 'mytool' requires a subcommand but one was not provided\n"
               "  [subcommands: run, remote, status, help]\n" +
               root_usage},
      {.name = "hidden bound variable set",
       .words = {"remote"},
       .env = {{"TOOL_SECRET", "s"}},
       .kind = ErrorKind::missing_subcommand,
       .text = "error: 'mytool remote' requires a subcommand but one was not provided\n"
               "  [subcommands: add, list, help]\n" +
               usage_tail("mytool remote [OPTIONS] <COMMAND>")},
      {.name = "global flag on a nested group",
       .words = {"remote", "-q"},
       .kind = ErrorKind::missing_subcommand,
       .text = "error: 'mytool remote' requires a subcommand but one was not provided\n"
               "  [subcommands: add, list, help]\n" +
               usage_tail("mytool remote [OPTIONS] <COMMAND>")},
      {.name = "shadowed global short form",
       .words = {"remote", "add", "-H", "h"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '-H' found\n" + usage_tail("mytool remote add [OPTIONS]")},
      {.name = "invalid UTF-8 word",
       .words = {"run", "\xff"},
       .kind = ErrorKind::invalid_utf8,
       .text = "error: invalid UTF-8 was detected in one or more arguments\n" + run_usage},
      {.name = "invalid UTF-8 value",
       .words = {"run", "b", "--label", "a\xc3"},
       .kind = ErrorKind::invalid_utf8,
       .text = "error: invalid UTF-8 was detected in one or more arguments\n" + run_usage},
      {.name = "invalid UTF-8 variable",
       .words = {"status"},
       .env = {{"TOOL_HOST", "\xed\xa0\x80"}},
       .kind = ErrorKind::invalid_utf8,
       .text = "error: invalid UTF-8 was detected in one or more arguments\n" + usage_tail("mytool status [OPTIONS]")},
      {.name = "help of an unknown subcommand",
       .words = {"help", "nope"},
       .kind = ErrorKind::invalid_subcommand,
       .text = "error: unrecognized subcommand 'nope'\n" + root_usage},
      {.name = "words from anywhere stay on their line",
       .words = {"run", "b", "--count", "1\n\x1b[2J\xe2\x80\xae"},
       .kind = ErrorKind::invalid_value,
       .text = "error: invalid value '1\\n\\x1b[2J\\u{202e}' for '--count <COUNT>': invalid digit found in string\n" +
               run_usage},
      {.name = "an unknown word stays on its line",
       .words = {"st\nat\tus"},
       .kind = ErrorKind::invalid_subcommand,
       .text = "error: unrecognized subcommand 'st\\nat\\tus'\n\n  tip: a similar subcommand exists: 'status'\n" +
               root_usage},
      {.name = "an unknown option stays on its line",
       .words = {"run", "--x\ny"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '--x\\ny' found\n\n  tip: to pass '--x\\ny' as a value, use '-- --x\\ny'\n" +
               run_usage},
      {.name = "an error before --help wins",
       .words = {"run", "--bogus", "--help"},
       .kind = ErrorKind::unknown_argument,
       .text = "error: unexpected argument '--bogus' found\n\n  tip: to pass '--bogus' as a value, use '-- --bogus'\n" +
               run_usage},
  };
  // Each usage error exits with 2 and goes to standard error.
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseOutcome outcome = run_parse(root, c.words, c.env);
    ASSERT_EQ(outcome.kind, OutcomeKind::usage_error) << outcome.text;
    EXPECT_EQ(outcome.error_kind, c.kind);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.exit_code(), 2);
    EXPECT_FALSE(outcome.to_stdout());
  }
}

// A word after a secret's option may be the secret: the tip names the form, not the word.
TEST(ArgparseErrors, ASecretsTipDoesNotRepeatTheNextWord) {
  // password is marked secret and name is not; both take values.
  Command root("tool");
  root.arg(Arg::option("password").secret()).arg(Arg::option("name"));
  const std::string usage = usage_tail("mytool [OPTIONS]");
  // A word starting with '-' is not taken as a value, so -x7secret leaves --password without one,
  // and the tip shows the --password=<PASSWORD> form instead of the word.
  const ParseOutcome secret = run_parse(root, {"--password", "-x7secret"});
  ASSERT_EQ(secret.kind, OutcomeKind::usage_error) << secret.text;
  EXPECT_EQ(secret.error_kind, ErrorKind::missing_value);
  EXPECT_EQ(secret.text,
            "error: a value is required for '--password <PASSWORD>' but none was supplied\n\n"
            "  tip: to pass a value beginning with '-', use '--password=<PASSWORD>'\n" +
                usage);
  // For a plain option the same word is quoted back in the tip.
  const ParseOutcome plain = run_parse(root, {"--name", "-x7secret"});
  EXPECT_EQ(plain.text,
            "error: a value is required for '--name <NAME>' but none was supplied\n\n"
            "  tip: to pass '-x7secret' as a value, use '--name=-x7secret'\n" +
                usage);
  // Attached with =, the dash value is accepted.
  const ParseOutcome attached = run_parse(root, {"--password=-x7secret"});
  ASSERT_EQ(attached.kind, OutcomeKind::parsed) << attached.text;
}

// Help from --help, -h or the help subcommand goes to stdout with exit 0, while a bare group
// prints its help as an error with exit 2. Help stops the parse, so a later bogus option or a
// missing required --name does not matter. The three ways to reach remote add's help give the same
// page.
TEST(ArgparseHelp, HelpPagesVersionAndBareGroups) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    OutcomeKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {.name = "long help", .words = {"--help"}, .kind = OutcomeKind::help, .text = k_root_help},
      {.name = "short help", .words = {"-h"}, .kind = OutcomeKind::help, .text = k_root_help},
      {.name = "help command", .words = {"help"}, .kind = OutcomeKind::help, .text = k_root_help},
      {.name = "help after globals", .words = {"-q", "--help"}, .kind = OutcomeKind::help, .text = k_root_help},
      {.name = "bare root", .kind = OutcomeKind::help_on_error, .text = k_root_help},
      {.name = "bare root with an unrelated variable",
       .env = {{"OTHER", "x"}},
       .kind = OutcomeKind::help_on_error,
       .text = k_root_help},
      {.name = "subcommand help", .words = {"run", "--help"}, .kind = OutcomeKind::help, .text = k_run_help},
      {.name = "help stops the parse",
       .words = {"run", "-h", "--bogus"},
       .kind = OutcomeKind::help,
       .text = k_run_help},
      {.name = "help before a missing requirement",
       .words = {"remote", "list", "-h"},
       .kind = OutcomeKind::help,
       .text = "List remotes\n\nUsage: mytool remote list [OPTIONS] --name <NAME>\n\nOptions:\n"
               "      --name <NAME>\n  -H, --host <HOST>  Server host [env: TOOL_HOST=]\n"
               "  -q, --quiet        Less output\n  -h, --help         Print help\n"},
      {.name = "help command with a path",
       .words = {"help", "remote", "add"},
       .kind = OutcomeKind::help,
       .text = k_remote_add_help},
      {.name = "nested help command",
       .words = {"remote", "help", "add"},
       .kind = OutcomeKind::help,
       .text = k_remote_add_help},
      {.name = "nested long help",
       .words = {"remote", "add", "--help"},
       .kind = OutcomeKind::help,
       .text = k_remote_add_help},
      {.name = "bare nested group", .words = {"remote"}, .kind = OutcomeKind::help_on_error, .text = k_remote_help},
      {.name = "version", .words = {"--version"}, .kind = OutcomeKind::version, .text = "tool 1.2.3\n"},
      {.name = "short version", .words = {"-V"}, .kind = OutcomeKind::version, .text = "tool 1.2.3\n"},
  };
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseOutcome outcome = run_parse(root, c.words, c.env);
    ASSERT_EQ(outcome.kind, c.kind) << outcome.text;
    EXPECT_EQ(outcome.text, c.text);
    // Only help_on_error goes to standard error and exits with 2; help and version go to standard
    // output with 0.
    const bool on_stdout = c.kind != OutcomeKind::help_on_error;
    EXPECT_EQ(outcome.to_stdout(), on_stdout);
    EXPECT_EQ(outcome.exit_code(), on_stdout ? 0 : 2);
  }
}

// A set variable shows its value in the env note; the hidden secret option, and its variable's
// value, stay out of the page.
TEST(ArgparseHelp, ShowsTheBoundVariablesCurrentValue) {
  const ParseOutcome outcome = run_parse(tool_tree(), {"--help"}, {{"TOOL_HOST", "db.local"}, {"TOOL_SECRET", "s3"}});
  ASSERT_EQ(outcome.kind, OutcomeKind::help);
  EXPECT_NE(outcome.text.find("  -H, --host <HOST>  Server host [env: TOOL_HOST=db.local]\n"), std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.text.find("secret"), std::string::npos) << "hidden options stay out of the help";
  EXPECT_EQ(outcome.text.find("s3"), std::string::npos) << "a hidden option's variable is not shown";
}

// The name is the last path component of the first word. With no words, or with a first word
// ending in '/', it falls back to the root command's name.
TEST(ArgparseHelp, ProgramNameIsTheFileNameOfTheFirstArgument) {
  const Command root = tool_tree();
  EXPECT_EQ(program_name({"/opt/bin/mytool", "x"}, root), "mytool");
  EXPECT_EQ(program_name({"mytool"}, root), "mytool");
  EXPECT_EQ(program_name({}, root), "tool");
  EXPECT_EQ(program_name({"/opt/bin/"}, root), "tool");
}

// The value of `id` at the root and at the chosen command one and two levels below.
struct GlobalView {
  std::optional<std::string> root;
  ValueSource root_source = ValueSource::absent;
  std::optional<std::string> leaf;
  // Both sources stay absent when no command below the root was chosen.
  ValueSource leaf_source = ValueSource::absent;
};

// The source is read before take_text, which empties the slot. The walk goes one level down and,
// if that level chose a subcommand too, one more. deeper owns the moved second-level result, so
// the leaf pointer into it stays valid until the function returns.
GlobalView global_view(ParseOutcome& outcome, const std::string& id) {
  GlobalView view;
  view.root_source = outcome.matches.source(id);
  view.root = outcome.matches.take_text(id);
  auto sub = outcome.matches.take_subcommand();
  Matches* leaf = sub ? &sub->matches : nullptr;
  std::optional<SubcommandMatches> deeper;
  if (leaf && leaf->subcommand_name()) {
    deeper = leaf->take_subcommand();
    leaf = &deeper->matches;
  }
  if (leaf) {
    view.leaf_source = leaf->source(id);
    view.leaf = leaf->take_text(id);
  }
  return view;
}

// A global given at several levels takes the deepest value, and the root sees that value too. The
// command line beats the variable, and an empty variable or an empty = value counts as present.
// add's own host shadows the global both ways. add's secret falls back to the global's value from
// the line or the variable unless it is given its own, and its own value does not flow up.
TEST(ArgparseGlobals, OneValueOverTheLevels) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    std::string id;
    std::optional<std::string> root;
    ValueSource root_source;
    std::optional<std::string> leaf;
    ValueSource leaf_source;
  };
  using VS = ValueSource;
  const std::vector<Case> cases = {
      {.name = "before the command",
       .words = {"--host", "a", "status"},
       .id = "host",
       .root = "a",
       .root_source = VS::command_line,
       .leaf = "a",
       .leaf_source = VS::command_line},
      {.name = "after the command",
       .words = {"status", "--host", "b"},
       .id = "host",
       .root = "b",
       .root_source = VS::command_line,
       .leaf = "b",
       .leaf_source = VS::command_line},
      {.name = "deepest level wins",
       .words = {"--host", "a", "status", "-H", "b"},
       .id = "host",
       .root = "b",
       .root_source = VS::command_line,
       .leaf = "b",
       .leaf_source = VS::command_line},
      {.name = "variable when not given",
       .words = {"status"},
       .env = {{"TOOL_HOST", "e"}},
       .id = "host",
       .root = "e",
       .root_source = VS::environment,
       .leaf = "e",
       .leaf_source = VS::environment},
      {.name = "command line beats the variable at any level",
       .words = {"-H", "a", "status"},
       .env = {{"TOOL_HOST", "e"}},
       .id = "host",
       .root = "a",
       .root_source = VS::command_line,
       .leaf = "a",
       .leaf_source = VS::command_line},
      {.name = "empty variable is present and empty",
       .words = {"status"},
       .env = {{"TOOL_HOST", ""}},
       .id = "host",
       .root = "",
       .root_source = VS::environment,
       .leaf = "",
       .leaf_source = VS::environment},
      {.name = "empty value on the line",
       .words = {"--host=", "status"},
       .id = "host",
       .root = "",
       .root_source = VS::command_line,
       .leaf = "",
       .leaf_source = VS::command_line},
      {.name = "absent without variable",
       .words = {"status"},
       .id = "host",
       .root_source = VS::absent,
       .leaf_source = VS::absent},
      {.name = "hidden global is accepted",
       .words = {"status", "--secret", "t"},
       .id = "secret",
       .root = "t",
       .root_source = VS::command_line,
       .leaf = "t",
       .leaf_source = VS::command_line},
      {.name = "shadowing option keeps its own value",
       .words = {"--host", "a", "remote", "add", "--host", "r"},
       .id = "host",
       .root = "a",
       .root_source = VS::command_line,
       .leaf = "r",
       .leaf_source = VS::command_line},
      {.name = "shadowing option does not reach the global",
       .words = {"remote", "add", "--host", "r"},
       .id = "host",
       .root_source = VS::absent,
       .leaf = "r",
       .leaf_source = VS::command_line},
      {.name = "global does not fill a shadowing option",
       .words = {"-H", "a", "remote", "add"},
       .env = {{"TOOL_HOST", "e"}},
       .id = "host",
       .root = "a",
       .root_source = VS::command_line,
       .leaf_source = VS::absent},
      {.name = "global between group and subcommand",
       .words = {"remote", "-H", "m", "add"},
       .id = "host",
       .root = "m",
       .root_source = VS::command_line,
       .leaf_source = VS::absent},
      {.name = "fallback takes the variable",
       .words = {"remote", "add"},
       .env = {{"TOOL_SECRET", "s"}},
       .id = "secret",
       .root = "s",
       .root_source = VS::environment,
       .leaf = "s",
       .leaf_source = VS::environment},
      {.name = "fallback takes the global from any level",
       .words = {"--secret", "g", "remote", "add"},
       .id = "secret",
       .root = "g",
       .root_source = VS::command_line,
       .leaf = "g",
       .leaf_source = VS::command_line},
      {.name = "fallback prefers the line over the variable",
       .words = {"remote", "--secret", "g", "add"},
       .env = {{"TOOL_SECRET", "s"}},
       .id = "secret",
       .root = "g",
       .root_source = VS::command_line,
       .leaf = "g",
       .leaf_source = VS::command_line},
      {.name = "own value does not flow up",
       .words = {"remote", "add", "--secret", "own"},
       .env = {{"TOOL_SECRET", "s"}},
       .id = "secret",
       .root = "s",
       .root_source = VS::environment,
       .leaf = "own",
       .leaf_source = VS::command_line},
      {.name = "fallback absent when nothing anywhere",
       .words = {"remote", "add"},
       .id = "secret",
       .root_source = VS::absent,
       .leaf_source = VS::absent},
  };
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOutcome outcome = run_parse(root, c.words, c.env);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    // global_view takes the values, so it is called once per outcome.
    const GlobalView view = global_view(outcome, c.id);
    EXPECT_EQ(view.root, c.root);
    EXPECT_EQ(view.root_source, c.root_source);
    EXPECT_EQ(view.leaf, c.leaf);
    EXPECT_EQ(view.leaf_source, c.leaf_source);
  }
}

// quiet reads true at the root wherever it was given, and giving it once at each of two levels is
// allowed, unlike twice at one level.
TEST(ArgparseGlobals, FlagsAreTrueWhenGivenAtAnyLevelOnce) {
  const Command root = tool_tree();
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-q", "status"},
                                                {"status", "-q"},
                                                {"remote", "-q", "add"},
                                                {"-q", "remote", "add", "--quiet"}}) {
    // Failures are traced by the word count of the case.
    SCOPED_TRACE(words.size());
    ParseOutcome outcome = run_parse(root, words);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    EXPECT_EQ(outcome.matches.take_flag("quiet"), true);
  }
  // Without -q the root reads false, not none.
  ParseOutcome outcome = run_parse(root, {"status"});
  ASSERT_EQ(outcome.kind, OutcomeKind::parsed);
  EXPECT_EQ(outcome.matches.take_flag("quiet"), false);
}

// take_subcommand and the take functions move their value out, so a second take gives none; a flag
// reads false the first time and none after.
TEST(ArgparseMatches, TakingEmptiesTheSlotAndSubcommandsNest) {
  ParseOutcome outcome = run_parse(tool_tree(), {"remote", "add", "--host", "r"});
  ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
  EXPECT_EQ(outcome.matches.subcommand_name(), "remote");
  auto remote = outcome.matches.take_subcommand();
  ASSERT_TRUE(remote);
  EXPECT_FALSE(outcome.matches.take_subcommand()) << "a subcommand is taken once";
  EXPECT_EQ(remote->name, "remote");
  auto add = remote->matches.take_subcommand();
  ASSERT_TRUE(add);
  EXPECT_EQ(add->name, "add");
  EXPECT_EQ(add->matches.take_text("host"), "r");
  EXPECT_EQ(add->matches.take_text("host"), std::nullopt) << "a value is taken once";
  EXPECT_EQ(add->matches.take_flag("quiet"), false);
  EXPECT_EQ(add->matches.take_flag("quiet"), std::nullopt);
  // add chose no subcommand, so it reports no name.
  EXPECT_FALSE(add->matches.subcommand_name());
}

// Reading an argument as the wrong type, or by an id that is not defined, ends the process with
// code 101 and a message naming the id. The defined id is dry_run, so dry-run is unknown. Each
// EXPECT_EXIT runs its statement in a child process.
TEST(ArgparseMatchesDeathTest, ReadingWithAnotherKindAborts) {
  ParseOutcome outcome = run_parse(tool_tree(), {"run", "b", "--label", "x"});
  ASSERT_EQ(outcome.kind, OutcomeKind::parsed);
  auto run = outcome.matches.take_subcommand();
  ASSERT_TRUE(run);
  EXPECT_EXIT(run->matches.take_i64("label"), testing::ExitedWithCode(101),
              "Mismatch between definition and access of `label`. Could not downcast to std::int64_t, need to "
              "downcast to std::string");
  EXPECT_EXIT(run->matches.take_text("count"), testing::ExitedWithCode(101),
              "Mismatch between definition and access of `count`.");
  EXPECT_EXIT(run->matches.take_text("dry_run"), testing::ExitedWithCode(101),
              "Mismatch between definition and access of `dry_run`.");
  EXPECT_EXIT(run->matches.take_text("dry-run"), testing::ExitedWithCode(101),
              "Mismatch between definition and access of `dry-run`. Unknown argument");
}

// Errors raised while reading matches are formatted with the root's usage and with the program
// name passed in.
TEST(ArgparseReading, ReadErrorsAreFormattedAgainstTheRoot) {
  const Command root = tool_tree();
  const std::string tail = usage_tail("mytool [OPTIONS] <COMMAND>");
  EXPECT_EQ(format_read_error(root, missing_subcommand_error(), "mytool"),
            "error: a subcommand is required but one was not provided\n" + tail);
  EXPECT_EQ(format_read_error(root, invalid_subcommand_error("zap"), "mytool"),
            "error: the subcommand 'zap' wasn't recognized\n" + tail);
  EXPECT_EQ(format_read_error(root, missing_argument_error("file"), "mytool"),
            "error: the following required argument was not provided: file\n" + tail);
  // Each constructor carries the kind that matches its message.
  EXPECT_EQ(missing_subcommand_error().kind, ErrorKind::missing_subcommand);
  EXPECT_EQ(invalid_subcommand_error("x").kind, ErrorKind::invalid_subcommand);
  EXPECT_EQ(missing_argument_error("x").kind, ErrorKind::missing_required_argument);
}

// parse_i64 takes an optional sign and ASCII digits only, so leading zeros and -0 are fine.
// Spaces, exponents, hex, doubled signs and a lone sign are invalid digits. Overflow is reported
// by its direction, and empty text has its own message.
TEST(ArgparseValues, StrictDecimalIntegers) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {.text = "0", .value = 0},
      {.text = "010", .value = 10},
      {.text = "-2", .value = -2},
      {.text = "+7", .value = 7},
      {.text = "-0", .value = 0},
      {.text = "9223372036854775807", .value = INT64_MAX},
      {.text = "-9223372036854775808", .value = INT64_MIN},
      {.text = "9223372036854775808", .reason = "number too large to fit in target type"},
      {.text = "99999999999999999999", .reason = "number too large to fit in target type"},
      {.text = "-9223372036854775809", .reason = "number too small to fit in target type"},
      {.text = "", .reason = "cannot parse integer from empty string"},
      {.text = "-", .reason = "invalid digit found in string"},
      {.text = "+", .reason = "invalid digit found in string"},
      {.text = " 1", .reason = "invalid digit found in string"},
      {.text = "1 ", .reason = "invalid digit found in string"},
      {.text = "1e3", .reason = "invalid digit found in string"},
      {.text = "0x10", .reason = "invalid digit found in string"},
      {.text = "--1", .reason = "invalid digit found in string"},
      {.text = "\xd9\xa3", .reason = "invalid digit found in string"},  // Arabic-Indic three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_i64(c.text);
    // Cases with a value must parse to it; the others must fail with exactly the given reason.
    if (c.value) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.reason);
    }
  }
}

}  // namespace
}  // namespace vaxtel::cli::argparse
