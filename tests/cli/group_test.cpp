// The shape of a command on a small tree of its own: arguments bound to record fields
// (defaults from the records, nested fields, positionals, flags), groups and nested
// groups, a bare group, what each subcommand needs, and the faults of a declaration.
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/context.hpp"
#include "cli/group.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/env_lookup.hpp"

namespace vaxtel::cli {
namespace {

// Nested record whose fields are bound through Add::body, showing that arguments reach a field
// inside a field; size's initial 3 is its default.
struct Body {
  std::optional<std::string> title;
  std::int64_t size = 3;
  bool operator==(const Body&) const = default;
};
// Record of the add subcommand. Its initial values are the defaults a line leaves in place, and
// optional fields stay empty unless given.
struct Add {
  std::string name;
  std::optional<std::string> note;
  std::int64_t page = 1;
  std::optional<std::int64_t> limit;
  std::string unit = "day";
  bool force = false;
  Body body;
  std::optional<std::string> website;
  bool operator==(const Add&) const = default;
};
// A record with no fields, reached by a subcommand with no arguments.
struct Show {
  bool operator==(const Show&) const = default;
};
// Record of the nested group's get subcommand.
struct Inner {
  std::string id;
  bool operator==(const Inner&) const = default;
};
using InnerCommand = std::variant<Inner>;
using ToolCommand = std::variant<Add, Show, InnerCommand>;

// Runners print their name so the run test can see which one was reached; the print lands in the
// captured error stream.
Result<void, CliError> run_add(const Add& add, Context& ctx) {
  ctx.out.print("add " + add.name + "\n");
  return {};
}
// Fails on purpose, so its message proves this was the runner reached.
Result<void, CliError> run_show(const Show&, Context&) { return CliError::other("show ran"); }
Result<void, CliError> run_inner(const Inner& inner, Context& ctx) {
  ctx.out.print("inner " + inner.id + "\n");
  return {};
}

// Early check on Show that fails only when standard output is a terminal, so a test can flip that
// flag to see the check run.
Result<void, CliError> refuse_a_terminal(const Show&, const Context& ctx) {
  if (ctx.stdout_is_terminal) return CliError::other("not on a terminal");
  return {};
}

// A group of its own, nested inside tool through ToolCommand's InnerCommand alternative; its one
// subcommand requires the id positional.
Group<InnerCommand> inner() {
  Group<InnerCommand> inner("inner");
  inner.about("Nested").sub(Sub<Inner>("get", run_inner).about("Get").arg(pos("id", &Inner::id).required()));
  return inner;
}

// Builds a fresh declaration on each call, and bare_shows decides whether a bare `tool` means Show
// instead of printing help. The group needs a website, but add overrides that with a client need
// and reads its own website from its field. Show carries the early check.
Group<ToolCommand> tool(bool bare_shows = false) {
  Group<ToolCommand> group("tool");
  group.about("A tool")
      .needs(k_needs_website)
      .sub(Sub<Add>("add", run_add)
               .about("Add")
               .needs(k_needs_client)
               .own_website(&Add::website)
               .arg(pos("name", &Add::name).required().help("Name"))
               .arg(opt("note", &Add::note).short_name('n'))
               .arg(opt("page", &Add::page))
               .arg(opt("limit", &Add::limit))
               .arg(opt("unit", &Add::unit))
               .arg(flag("force", &Add::force))
               .arg(opt("title", &Add::body, &Body::title))
               .arg(opt("size", &Add::body, &Body::size))
               .arg(opt("website", &Add::website).short_name('w')))
      .sub(Sub<Show>("show", run_show).about("Show").check_first(refuse_a_terminal))
      .sub(inner());
  // Without this, a bare line shows the group's help.
  if (bare_shows) group.bare_means<Show>();
  return group;
}

// Names of the direct subcommands, in tree order.
std::vector<std::string> subcommand_names(const argparse::Command& command) {
  std::vector<std::string> names;
  for (const auto& sub : command.subcommands()) names.push_back(sub.name());
  return names;
}

// Either record or text is set, never both.
struct Parsed {
  std::optional<ToolCommand> record;
  std::string text;  // the usage error or help when not parsed
};

// Parses `words` over the group's tree and reads the result with the same declaration.
Parsed parse_line(const Group<ToolCommand>& group, std::vector<std::string> words) {
  // The parser takes the first word as the program name, so callers give only the words after it.
  words.insert(words.begin(), "prog");
  argparse::Command root("prog");
  // A new root is built per call, holding the group's tree as its one subcommand, so the group is
  // parsed as it would be under the real program.
  root.about("Root").subcommand(group.command());
  // An empty environment keeps outside variables out of the parse.
  auto outcome = argparse::parse(root, words, test::env_of({}));
  if (outcome.kind != argparse::OutcomeKind::parsed) return {std::nullopt, outcome.text};
  // The tool match sits one level below the root. read then walks the group's own declaration to
  // fill the record.
  auto sub = outcome.matches.take_subcommand();
  if (!sub) return {std::nullopt, "no subcommand"};
  auto read = group.read(sub->matches);
  if (!read) return {std::nullopt, read.error().message};
  return {std::move(*read), ""};
}

TEST(GroupDeclaration, FieldsFillTheirRecord) {
  const auto group = tool();
  struct Case {
    std::string name;
    std::vector<std::string> words;
    ToolCommand want;
  };
  // Every field is set away from its default, so a value left at its default would expose a
  // missing binding.
  Add every;
  every.name = "y";
  every.note = "hi";
  every.page = -2;
  every.limit = 0;
  every.unit = "hour";
  every.force = true;
  every.body.title = "T";
  every.body.size = 9;
  every.website = "site";
  // --page=-2 joins the value to its flag so the negative number isn't read as a flag, and --limit
  // 0 gives a present zero. An empty name and note stay present as empty strings rather than
  // absent.
  const std::vector<Case> cases = {
      {"defaults are the record's initial values", {"tool", "add", "x"}, Add{.name = "x"}},
      {"every field",
       {"tool", "add", "--force", "-n", "hi", "--page=-2", "--limit", "0", "--unit", "hour", "--title", "T", "--size",
        "9", "-w", "site", "y"},
       every},
      {"an empty text stays present", {"tool", "add", "", "-n", ""}, Add{.name = "", .note = ""}},
      {"no fields", {"tool", "show"}, Show{}},
      {"a nested group", {"tool", "inner", "get", "i/1"}, InnerCommand{Inner{"i/1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed got = parse_line(group, c.words);
    ASSERT_TRUE(got.record) << got.text;
    // Compared through the variant's ==, which also checks that the alternative matches.
    EXPECT_TRUE(*got.record == c.want);
  }
}

// Help for prog tool add shows each default taken from a record's initial value, including size's
// 3 from the nested Body, and prints no empty default.
TEST(GroupDeclaration, TheTreeShowsTheDeclaredArgumentsAndDefaults) {
  argparse::Command root("prog");
  root.about("Root").subcommand(tool().command());
  const argparse::Command& group = *root.find_subcommand("tool");
  // The command path from root to add is passed so the help is rendered for that subcommand.
  const std::string help =
      argparse::render_help({&root, &group, group.find_subcommand("add")}, "prog", test::env_of({}));
  EXPECT_NE(help.find("--page <PAGE>"), std::string::npos) << help;
  EXPECT_NE(help.find("[default: 1]"), std::string::npos) << help;
  EXPECT_NE(help.find("[default: day]"), std::string::npos) << help;
  EXPECT_NE(help.find("[default: 3]"), std::string::npos) << help;
  EXPECT_EQ(help.find("[default: ]"), std::string::npos) << help;
  EXPECT_NE(help.find("<NAME>"), std::string::npos) << help;
}

TEST(GroupDeclaration, ABareGroupShowsItsHelpUnlessItStandsForASubcommand) {
  const Parsed bare = parse_line(tool(), {"tool"});
  EXPECT_FALSE(bare.record);
  EXPECT_NE(bare.text.find("Usage: prog tool"), std::string::npos) << bare.text;
  // With bare_means<Show>, the same line reads as Show instead.
  const Parsed standing = parse_line(tool(true), {"tool"});
  ASSERT_TRUE(standing.record) << standing.text;
  EXPECT_TRUE(*standing.record == ToolCommand{Show{}});
  // An unknown subcommand gives the parser's error text, not help.
  const Parsed unknown = parse_line(tool(), {"tool", "nope"});
  EXPECT_FALSE(unknown.record);
  EXPECT_NE(unknown.text.find("unrecognized subcommand 'nope'"), std::string::npos) << unknown.text;
}

// Add's own needs replace the group's, while Show and the whole nested group fall back to the
// group's.
TEST(GroupDeclaration, NeedsComeFromTheNearestDeclaration) {
  const auto group = tool();
  EXPECT_EQ(group.needs(Add{}), k_needs_client);
  EXPECT_EQ(group.needs(Show{}), k_needs_website);
  EXPECT_EQ(group.needs(InnerCommand{Inner{}}), k_needs_website);
  const Add with_site{.website = "own"};
  // own_website returns a pointer to the record's field, or null for a record with no declared
  // website field.
  ASSERT_NE(group.own_website(with_site), nullptr);
  EXPECT_EQ(*group.own_website(with_site), "own");
  EXPECT_EQ(group.own_website(Show{}), nullptr);
}

// check_first calls the declared check of the record's subcommand with the context; a record
// without one passes.
TEST(GroupDeclaration, AnEarlyCheckSeesTheSurroundings) {
  const auto group = tool();
  testing::CapturedOutput captured;
  Config config;
  std::istringstream in;
  // stdout_is_terminal is left at its default, and the first Show check passing shows that it
  // starts false.
  Context ctx{.out = captured.output(), .in = in, .config = config};
  EXPECT_TRUE(group.check_first(Show{}, ctx));
  EXPECT_TRUE(group.check_first(Add{}, ctx));
  ctx.stdout_is_terminal = true;
  EXPECT_EQ(testing::outcome(group.check_first(Show{}, ctx)), "Other: not on a terminal");
  EXPECT_TRUE(group.check_first(Add{}, ctx)) << "a record without a check passes";
}

// run sends each record to its runner, including one in the nested group, and returns the runner's
// result.
TEST(GroupDeclaration, RunReachesTheRunnerOfTheRecord) {
  const auto group = tool();
  testing::CapturedOutput captured;
  Config config;
  std::istringstream in;
  Context ctx{.out = captured.output(), .in = in, .config = config};
  EXPECT_TRUE(group.run(Add{.name = "a"}, ctx));
  EXPECT_TRUE(group.run(InnerCommand{Inner{"b"}}, ctx));
  // Both runners' print calls land in the captured error stream, in call order.
  EXPECT_EQ(captured.err.str(), "add a\ninner b\n");
  EXPECT_EQ(testing::outcome(group.run(Show{}, ctx)), "Other: show ran");
}

// Every subcommand is in the tree, at every level, in the order declared; a group without
// a record of its own for a bare line requires a subcommand.
TEST(GroupDeclaration, TheTreeHoldsEverySubcommandInOrder) {
  // command() builds the argparse tree from the declaration.
  const argparse::Command command = tool().command();
  EXPECT_EQ(command.name(), "tool");
  EXPECT_EQ(command.about(), "A tool");
  EXPECT_EQ(subcommand_names(command), (std::vector<std::string>{"add", "show", "inner"}));
  // Without bare_means, a group must be given a subcommand and shows help when bare.
  EXPECT_TRUE(command.requires_subcommand());
  EXPECT_TRUE(command.shows_help_when_bare());
  const argparse::Command* nested = command.find_subcommand("inner");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(subcommand_names(*nested), std::vector<std::string>{"get"});
  EXPECT_TRUE(nested->requires_subcommand());
  // With a bare meaning, both flags turn off.
  const argparse::Command standing = tool(true).command();
  EXPECT_FALSE(standing.requires_subcommand());
  EXPECT_FALSE(standing.shows_help_when_bare());
  // Building the tree leaves the declaration whole: a second tree is the same.
  const auto group = tool();
  // command() is called twice on one declaration to show that the first build consumes nothing.
  const argparse::Command first = group.command();
  const argparse::Command second = group.command();
  EXPECT_EQ(subcommand_names(second), subcommand_names(first));
  ASSERT_NE(second.find_subcommand("add"), nullptr);
  // The first tree's add still has its arguments, and the second has as many.
  EXPECT_FALSE(first.find_subcommand("add")->args().empty());
  EXPECT_EQ(second.find_subcommand("add")->args().size(), first.find_subcommand("add")->args().size());
}

// Declaration faults end the process with exit code 101 and a message. EXPECT_EXIT runs each fault
// in a child process and matches its stderr against the text.
TEST(GroupDeclarationDeathTest, FaultsOfADeclarationStopTheProgram) {
  // A group that lacks the subcommand of one of its records: found by building its tree,
  // and by anything that reaches the missing declaration.
  const auto lacking_inner = [] {
    Group<ToolCommand> lacking("tool");
    // Omits the inner group, although ToolCommand has an InnerCommand alternative.
    lacking.sub(Sub<Add>("add", run_add).arg(pos("name", &Add::name).required())).sub(Sub<Show>("show", run_show));
    return lacking;
  };
  EXPECT_EXIT((void)lacking_inner().command(), ::testing::ExitedWithCode(101), "lacks the subcommand");
  // Calling needs on the missing alternative hits the same fault without building a tree.
  EXPECT_EXIT((void)lacking_inner().needs(InnerCommand{Inner{}}), ::testing::ExitedWithCode(101),
              "lacks the subcommand");
  // A string field whose initial value is empty, bound as an optional argument without required(),
  // is refused as soon as the argument is added.
  EXPECT_EXIT(
      {
        struct Plain {
          std::string text;
        };
        Sub<Plain> sub("plain", nullptr);
        sub.arg(opt("text", &Plain::text));
      },
      ::testing::ExitedWithCode(101), "neither required nor given a default");
}

}  // namespace
}  // namespace vaxtel::cli
