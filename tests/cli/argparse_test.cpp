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

Command tool_tree() {
  Command root("tool");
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

ParseOutcome run_parse(const Command& root, std::vector<std::string> words, const Env& env = {}) {
  words.insert(words.begin(), k_program_path);
  return parse(root, words, env_of(env));
}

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

struct RunValues {
  std::optional<std::string> job;
  std::optional<std::int64_t> count;
  std::optional<std::string> label;
  std::optional<bool> dry_run;
  bool operator==(const RunValues&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RunValues& v) {
  return os << "job=" << v.job.value_or("<none>") << " count=" << (v.count ? std::to_string(*v.count) : "<none>")
            << " label=" << v.label.value_or("<none>")
            << " dry_run=" << (v.dry_run ? (*v.dry_run ? "true" : "false") : "<none>");
}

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
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOutcome outcome = run_parse(root, c.words);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    auto sub = outcome.matches.take_subcommand();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->name, "run");
    RunValues got{sub->matches.take_text("job"), sub->matches.take_i64("count"), sub->matches.take_text("label"),
                  sub->matches.take_flag("dry_run")};
    EXPECT_EQ(got, c.want);
  }
}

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

TEST(ArgparseErrors, UsageErrorTextsAndKinds) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    ErrorKind kind;
    std::string text;
  };
  const std::string run_usage = usage_tail("mytool run [OPTIONS] <JOB>");
  const std::string root_usage = usage_tail("mytool [OPTIONS] <COMMAND>");
  const std::vector<Case> cases = {
      {"surplus word",
       {"run", "b", "extra"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument 'extra' found\n" + run_usage},
      {"word on a level without positionals",
       {"status", "now"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument 'now' found\n" + usage_tail("mytool status [OPTIONS]")},
      {"misspelt long option",
       {"run", "--lable", "x", "b"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '--lable' found\n\n  tip: a similar argument exists: '--label'\n" + run_usage},
      {"unknown long option with value",
       {"run", "--zzz=1"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '--zzz' found\n\n  tip: to pass '--zzz' as a value, use '-- --zzz'\n" + run_usage},
      {"unknown long option without positionals",
       {"status", "--zzz"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '--zzz' found\n" + usage_tail("mytool status [OPTIONS]")},
      {"unknown short option",
       {"run", "b", "-Z"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '-Z' found\n\n  tip: to pass '-Z' as a value, use '-- -Z'\n" + run_usage},
      {"unknown short inside a cluster",
       {"run", "b", "-nx"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n" + run_usage},
      {"version below the root",
       {"run", "b", "-V"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '-V' found\n\n  tip: to pass '-V' as a value, use '-- -V'\n" + run_usage},
      {"negative number as a separate word",
       {"run", "b", "--count", "-1"},
       {},
       ErrorKind::missing_value,
       "error: a value is required for '--count <COUNT>' but none was supplied\n\n"
       "  tip: to pass '-1' as a value, use '--count=-1'\n" +
           run_usage},
      {"value missing at the end",
       {"run", "b", "-c"},
       {},
       ErrorKind::missing_value,
       "error: a value is required for '--count <COUNT>' but none was supplied\n" + run_usage},
      {"option where the value should be",
       {"run", "b", "--label", "--quiet"},
       {},
       ErrorKind::missing_value,
       "error: a value is required for '--label <LABEL>' but none was supplied\n" + run_usage},
      {"not a number",
       {"run", "b", "--count", "x1"},
       {},
       ErrorKind::invalid_value,
       "error: invalid value 'x1' for '--count <COUNT>': invalid digit found in string\n" + run_usage},
      {"decimal fraction",
       {"run", "b", "--count", "1.5"},
       {},
       ErrorKind::invalid_value,
       "error: invalid value '1.5' for '--count <COUNT>': invalid digit found in string\n" + run_usage},
      {"one above the maximum",
       {"run", "b", "--count", "9223372036854775808"},
       {},
       ErrorKind::invalid_value,
       "error: invalid value '9223372036854775808' for '--count <COUNT>': number too large to fit in target type\n" +
           run_usage},
      {"one below the minimum",
       {"run", "b", "--count=-9223372036854775809"},
       {},
       ErrorKind::invalid_value,
       "error: invalid value '-9223372036854775809' for '--count <COUNT>': number too small to fit in target type\n" +
           run_usage},
      {"empty number",
       {"run", "b", "--count="},
       {},
       ErrorKind::invalid_value,
       "error: invalid value '' for '--count <COUNT>': cannot parse integer from empty string\n" + run_usage},
      {"option twice",
       {"run", "b", "--label", "x", "--label", "y"},
       {},
       ErrorKind::repeated_argument,
       "error: the argument '--label <LABEL>' cannot be used multiple times\n" + run_usage},
      {"flag twice by short and long",
       {"run", "b", "-n", "--dry-run"},
       {},
       ErrorKind::repeated_argument,
       "error: the argument '--dry-run' cannot be used multiple times\n" + run_usage},
      {"global twice at one level",
       {"-q", "-q", "status"},
       {},
       ErrorKind::repeated_argument,
       "error: the argument '--quiet' cannot be used multiple times\n" + root_usage},
      {"flag given a value",
       {"run", "b", "--dry-run=yes"},
       {},
       ErrorKind::unexpected_value,
       "error: unexpected value 'yes' for '--dry-run' found; no more were expected\n" + run_usage},
      {"missing positional",
       {"run"},
       {},
       ErrorKind::missing_required_argument,
       "error: the following required arguments were not provided:\n  <JOB>\n" + run_usage},
      {"missing required option",
       {"remote", "list"},
       {},
       ErrorKind::missing_required_argument,
       "error: the following required arguments were not provided:\n  --name <NAME>\n" +
           usage_tail("mytool remote list [OPTIONS] --name <NAME>")},
      {"misspelt subcommand",
       {"stat"},
       {},
       ErrorKind::invalid_subcommand,
       "error: unrecognized subcommand 'stat'\n\n  tip: a similar subcommand exists: 'status'\n" + root_usage},
      {"subcommand in the wrong case",
       {"Run"},
       {},
       ErrorKind::invalid_subcommand,
       "error: unrecognized subcommand 'Run'\n\n  tip: a similar subcommand exists: 'run'\n" + root_usage},
      {"after the separator no subcommand is recognised",
       {"--", "run"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument 'run' found\n" + root_usage},
      {"global flag but no subcommand",
       {"-q"},
       {},
       ErrorKind::missing_subcommand,
       "error: 'mytool' requires a subcommand but one was not provided\n"
       "  [subcommands: run, remote, status, help]\n" +
           root_usage},
      {"bound variable set but empty",
       {},
       {{"TOOL_HOST", ""}},
       ErrorKind::missing_subcommand,
       "error: 'mytool' requires a subcommand but one was not provided\n"
       "  [subcommands: run, remote, status, help]\n" +
           root_usage},
      {"hidden bound variable set",
       {"remote"},
       {{"TOOL_SECRET", "s"}},
       ErrorKind::missing_subcommand,
       "error: 'mytool remote' requires a subcommand but one was not provided\n"
       "  [subcommands: add, list, help]\n" +
           usage_tail("mytool remote [OPTIONS] <COMMAND>")},
      {"global flag on a nested group",
       {"remote", "-q"},
       {},
       ErrorKind::missing_subcommand,
       "error: 'mytool remote' requires a subcommand but one was not provided\n"
       "  [subcommands: add, list, help]\n" +
           usage_tail("mytool remote [OPTIONS] <COMMAND>")},
      {"shadowed global short form",
       {"remote", "add", "-H", "h"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '-H' found\n" + usage_tail("mytool remote add [OPTIONS]")},
      {"invalid UTF-8 word",
       {"run", "\xff"},
       {},
       ErrorKind::invalid_utf8,
       "error: invalid UTF-8 was detected in one or more arguments\n" + run_usage},
      {"invalid UTF-8 value",
       {"run", "b", "--label", "a\xc3"},
       {},
       ErrorKind::invalid_utf8,
       "error: invalid UTF-8 was detected in one or more arguments\n" + run_usage},
      {"invalid UTF-8 variable",
       {"status"},
       {{"TOOL_HOST", "\xed\xa0\x80"}},
       ErrorKind::invalid_utf8,
       "error: invalid UTF-8 was detected in one or more arguments\n" + usage_tail("mytool status [OPTIONS]")},
      {"help of an unknown subcommand",
       {"help", "nope"},
       {},
       ErrorKind::invalid_subcommand,
       "error: unrecognized subcommand 'nope'\n" + root_usage},
      {"words from anywhere stay on their line",
       {"run", "b", "--count", "1\n\x1b[2J\xe2\x80\xae"},
       {},
       ErrorKind::invalid_value,
       "error: invalid value '1\\n\\x1b[2J\\u{202e}' for '--count <COUNT>': invalid digit found in string\n" +
           run_usage},
      {"an unknown word stays on its line",
       {"st\nat\tus"},
       {},
       ErrorKind::invalid_subcommand,
       "error: unrecognized subcommand 'st\\nat\\tus'\n\n  tip: a similar subcommand exists: 'status'\n" + root_usage},
      {"an unknown option stays on its line",
       {"run", "--x\ny"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '--x\\ny' found\n\n  tip: to pass '--x\\ny' as a value, use '-- --x\\ny'\n" +
           run_usage},
      {"an error before --help wins",
       {"run", "--bogus", "--help"},
       {},
       ErrorKind::unknown_argument,
       "error: unexpected argument '--bogus' found\n\n  tip: to pass '--bogus' as a value, use '-- --bogus'\n" +
           run_usage},
  };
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
  Command root("tool");
  root.arg(Arg::option("password").secret()).arg(Arg::option("name"));
  const std::string usage = usage_tail("mytool [OPTIONS]");
  const ParseOutcome secret = run_parse(root, {"--password", "-x7secret"});
  ASSERT_EQ(secret.kind, OutcomeKind::usage_error) << secret.text;
  EXPECT_EQ(secret.error_kind, ErrorKind::missing_value);
  EXPECT_EQ(secret.text,
            "error: a value is required for '--password <PASSWORD>' but none was supplied\n\n"
            "  tip: to pass a value beginning with '-', use '--password=<PASSWORD>'\n" +
                usage);
  const ParseOutcome plain = run_parse(root, {"--name", "-x7secret"});
  EXPECT_EQ(plain.text,
            "error: a value is required for '--name <NAME>' but none was supplied\n\n"
            "  tip: to pass '-x7secret' as a value, use '--name=-x7secret'\n" +
                usage);
  const ParseOutcome attached = run_parse(root, {"--password=-x7secret"});
  ASSERT_EQ(attached.kind, OutcomeKind::parsed) << attached.text;
}

TEST(ArgparseHelp, HelpPagesVersionAndBareGroups) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    Env env;
    OutcomeKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"long help", {"--help"}, {}, OutcomeKind::help, k_root_help},
      {"short help", {"-h"}, {}, OutcomeKind::help, k_root_help},
      {"help command", {"help"}, {}, OutcomeKind::help, k_root_help},
      {"help after globals", {"-q", "--help"}, {}, OutcomeKind::help, k_root_help},
      {"bare root", {}, {}, OutcomeKind::help_on_error, k_root_help},
      {"bare root with an unrelated variable", {}, {{"OTHER", "x"}}, OutcomeKind::help_on_error, k_root_help},
      {"subcommand help", {"run", "--help"}, {}, OutcomeKind::help, k_run_help},
      {"help stops the parse", {"run", "-h", "--bogus"}, {}, OutcomeKind::help, k_run_help},
      {"help before a missing requirement",
       {"remote", "list", "-h"},
       {},
       OutcomeKind::help,
       "List remotes\n\nUsage: mytool remote list [OPTIONS] --name <NAME>\n\nOptions:\n"
       "      --name <NAME>\n  -H, --host <HOST>  Server host [env: TOOL_HOST=]\n"
       "  -q, --quiet        Less output\n  -h, --help         Print help\n"},
      {"help command with a path", {"help", "remote", "add"}, {}, OutcomeKind::help, k_remote_add_help},
      {"nested help command", {"remote", "help", "add"}, {}, OutcomeKind::help, k_remote_add_help},
      {"nested long help", {"remote", "add", "--help"}, {}, OutcomeKind::help, k_remote_add_help},
      {"bare nested group", {"remote"}, {}, OutcomeKind::help_on_error, k_remote_help},
      {"version", {"--version"}, {}, OutcomeKind::version, "tool 1.2.3\n"},
      {"short version", {"-V"}, {}, OutcomeKind::version, "tool 1.2.3\n"},
  };
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseOutcome outcome = run_parse(root, c.words, c.env);
    ASSERT_EQ(outcome.kind, c.kind) << outcome.text;
    EXPECT_EQ(outcome.text, c.text);
    const bool on_stdout = c.kind != OutcomeKind::help_on_error;
    EXPECT_EQ(outcome.to_stdout(), on_stdout);
    EXPECT_EQ(outcome.exit_code(), on_stdout ? 0 : 2);
  }
}

TEST(ArgparseHelp, ShowsTheBoundVariablesCurrentValue) {
  const ParseOutcome outcome = run_parse(tool_tree(), {"--help"}, {{"TOOL_HOST", "db.local"}, {"TOOL_SECRET", "s3"}});
  ASSERT_EQ(outcome.kind, OutcomeKind::help);
  EXPECT_NE(outcome.text.find("  -H, --host <HOST>  Server host [env: TOOL_HOST=db.local]\n"), std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.text.find("secret"), std::string::npos) << "hidden options stay out of the help";
  EXPECT_EQ(outcome.text.find("s3"), std::string::npos) << "a hidden option's variable is not shown";
}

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
  ValueSource leaf_source = ValueSource::absent;
};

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
      {"before the command", {"--host", "a", "status"}, {}, "host", "a", VS::command_line, "a", VS::command_line},
      {"after the command", {"status", "--host", "b"}, {}, "host", "b", VS::command_line, "b", VS::command_line},
      {"deepest level wins",
       {"--host", "a", "status", "-H", "b"},
       {},
       "host",
       "b",
       VS::command_line,
       "b",
       VS::command_line},
      {"variable when not given", {"status"}, {{"TOOL_HOST", "e"}}, "host", "e", VS::environment, "e", VS::environment},
      {"command line beats the variable at any level",
       {"-H", "a", "status"},
       {{"TOOL_HOST", "e"}},
       "host",
       "a",
       VS::command_line,
       "a",
       VS::command_line},
      {"empty variable is present and empty",
       {"status"},
       {{"TOOL_HOST", ""}},
       "host",
       "",
       VS::environment,
       "",
       VS::environment},
      {"empty value on the line", {"--host=", "status"}, {}, "host", "", VS::command_line, "", VS::command_line},
      {"absent without variable", {"status"}, {}, "host", std::nullopt, VS::absent, std::nullopt, VS::absent},
      {"hidden global is accepted",
       {"status", "--secret", "t"},
       {},
       "secret",
       "t",
       VS::command_line,
       "t",
       VS::command_line},
      {"shadowing option keeps its own value",
       {"--host", "a", "remote", "add", "--host", "r"},
       {},
       "host",
       "a",
       VS::command_line,
       "r",
       VS::command_line},
      {"shadowing option does not reach the global",
       {"remote", "add", "--host", "r"},
       {},
       "host",
       std::nullopt,
       VS::absent,
       "r",
       VS::command_line},
      {"global does not fill a shadowing option",
       {"-H", "a", "remote", "add"},
       {{"TOOL_HOST", "e"}},
       "host",
       "a",
       VS::command_line,
       std::nullopt,
       VS::absent},
      {"global between group and subcommand",
       {"remote", "-H", "m", "add"},
       {},
       "host",
       "m",
       VS::command_line,
       std::nullopt,
       VS::absent},
      {"fallback takes the variable",
       {"remote", "add"},
       {{"TOOL_SECRET", "s"}},
       "secret",
       "s",
       VS::environment,
       "s",
       VS::environment},
      {"fallback takes the global from any level",
       {"--secret", "g", "remote", "add"},
       {},
       "secret",
       "g",
       VS::command_line,
       "g",
       VS::command_line},
      {"fallback prefers the line over the variable",
       {"remote", "--secret", "g", "add"},
       {{"TOOL_SECRET", "s"}},
       "secret",
       "g",
       VS::command_line,
       "g",
       VS::command_line},
      {"own value does not flow up",
       {"remote", "add", "--secret", "own"},
       {{"TOOL_SECRET", "s"}},
       "secret",
       "s",
       VS::environment,
       "own",
       VS::command_line},
      {"fallback absent when nothing anywhere",
       {"remote", "add"},
       {},
       "secret",
       std::nullopt,
       VS::absent,
       std::nullopt,
       VS::absent},
  };
  const Command root = tool_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOutcome outcome = run_parse(root, c.words, c.env);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    const GlobalView view = global_view(outcome, c.id);
    EXPECT_EQ(view.root, c.root);
    EXPECT_EQ(view.root_source, c.root_source);
    EXPECT_EQ(view.leaf, c.leaf);
    EXPECT_EQ(view.leaf_source, c.leaf_source);
  }
}

TEST(ArgparseGlobals, FlagsAreTrueWhenGivenAtAnyLevelOnce) {
  const Command root = tool_tree();
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-q", "status"},
                                                {"status", "-q"},
                                                {"remote", "-q", "add"},
                                                {"-q", "remote", "add", "--quiet"}}) {
    SCOPED_TRACE(words.size());
    ParseOutcome outcome = run_parse(root, words);
    ASSERT_EQ(outcome.kind, OutcomeKind::parsed) << outcome.text;
    EXPECT_EQ(outcome.matches.take_flag("quiet"), true);
  }
  ParseOutcome outcome = run_parse(root, {"status"});
  ASSERT_EQ(outcome.kind, OutcomeKind::parsed);
  EXPECT_EQ(outcome.matches.take_flag("quiet"), false);
}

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
  EXPECT_FALSE(add->matches.subcommand_name());
}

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

TEST(ArgparseReading, ReadErrorsAreFormattedAgainstTheRoot) {
  const Command root = tool_tree();
  const std::string tail = usage_tail("mytool [OPTIONS] <COMMAND>");
  EXPECT_EQ(format_read_error(root, missing_subcommand_error(), "mytool"),
            "error: a subcommand is required but one was not provided\n" + tail);
  EXPECT_EQ(format_read_error(root, invalid_subcommand_error("zap"), "mytool"),
            "error: the subcommand 'zap' wasn't recognized\n" + tail);
  EXPECT_EQ(format_read_error(root, missing_argument_error("file"), "mytool"),
            "error: the following required argument was not provided: file\n" + tail);
  EXPECT_EQ(missing_subcommand_error().kind, ErrorKind::missing_subcommand);
  EXPECT_EQ(invalid_subcommand_error("x").kind, ErrorKind::invalid_subcommand);
  EXPECT_EQ(missing_argument_error("x").kind, ErrorKind::missing_required_argument);
}

TEST(ArgparseValues, StrictDecimalIntegers) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"0", 0, ""},
      {"010", 10, ""},
      {"-2", -2, ""},
      {"+7", 7, ""},
      {"-0", 0, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"9223372036854775808", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999", std::nullopt, "number too large to fit in target type"},
      {"-9223372036854775809", std::nullopt, "number too small to fit in target type"},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"-", std::nullopt, "invalid digit found in string"},
      {"+", std::nullopt, "invalid digit found in string"},
      {" 1", std::nullopt, "invalid digit found in string"},
      {"1 ", std::nullopt, "invalid digit found in string"},
      {"1e3", std::nullopt, "invalid digit found in string"},
      {"0x10", std::nullopt, "invalid digit found in string"},
      {"--1", std::nullopt, "invalid digit found in string"},
      {"\xd9\xa3", std::nullopt, "invalid digit found in string"},  // Arabic-Indic three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_i64(c.text);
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
