// The root built with only the top-level commands a command line names: each command's
// name is its declaration's, and a line is read exactly as over the whole tree.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"
#include "tests/support/env_lookup.hpp"

namespace vaxtel::cli {
namespace {

using argparse::OutcomeKind;

template <std::size_t... I>
std::vector<std::string> command_names(std::index_sequence<I...>) {
  return {std::string(command_name(tag<std::variant_alternative_t<I, Commands>>{}))...};
}

std::vector<std::string> names_of(const argparse::Command& root) {
  std::vector<std::string> names;
  for (const auto& command : root.subcommands()) names.push_back(command.name());
  return names;
}

// The top level finds a command by the name in its header: the declaration must carry it.
TEST(NamedTree, EachCommandIsDeclaredUnderItsNameInOrder) {
  const auto names = command_names(std::make_index_sequence<std::variant_size_v<Commands>>{});
  EXPECT_EQ(names_of(build_cli_command()), names);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(names_of(build_cli_command_for({"vaxtel", name})), std::vector<std::string>{name});
  }
}

TEST(NamedTree, HoldsOnlyTheNamedCommands) {
  EXPECT_EQ(names_of(build_cli_command_for({"vaxtel", "stats", "summary"})), std::vector<std::string>{"stats"});
  // Every word counts, in help order, whatever it stands for on the line.
  EXPECT_EQ(names_of(build_cli_command_for({"vaxtel", "--url", "me", "stats", "summary"})),
            (std::vector<std::string>{"me", "stats"}));
  EXPECT_TRUE(build_cli_command_for({"vaxtel", "--version"}).subcommands().empty());
  // A named command comes whole, every subcommand of it.
  const argparse::Command named = build_cli_command_for({"vaxtel", "events", "data", "get", "e1"});
  const argparse::Command whole = build_cli_command();
  ASSERT_NE(named.find_subcommand("events"), nullptr);
  EXPECT_EQ(names_of(*named.find_subcommand("events")), names_of(*whole.find_subcommand("events")));
  EXPECT_EQ(names_of(*named.find_subcommand("events")->find_subcommand("data")),
            names_of(*whole.find_subcommand("events")->find_subcommand("data")));
  EXPECT_EQ(build_cli_command_for({"vaxtel", "--version"}).version(), build_cli_command().version());
}

// A line over the whole tree and over the named one: either both are read to the same
// record (or the same version line), or the named tree does not accept it either, and the
// program falls back to the whole tree for its text.
TEST(NamedTree, ReadsEveryLineAsTheWholeTree) {
  const std::vector<std::vector<std::string>> lines = {
      {"stats", "summary", "--json"},
      {"--url", "me", "stats", "summary", "--period", "7d"},
      {"-w", "stats", "events", "list"},
      {"--website=today", "dashboard"},
      {"me", "websites", "--page-size", "5", "-q", "users"},
      {"config", "set", "url", "stats"},
      {"track", "page_view", "--url", "/teams"},
      {"api", "/api/me"},
      {"events", "data", "fields"},
      {"teams", "users", "list", "--team-id", "t1"},
      {"sessions", "data", "values", "-s", "7d", "-e", "today"},
      {"me"},
      {"me", "--json"},
      {"me", "nope"},
      {"me", "help"},
      {"reports", "funnel", "--body", "{}"},
      {"--version"},
      {"-V"},
      {"--json", "--version"},
      {"stats", "--version"},
      {"stats"},
      {"statz", "summary"},
      {"help", "stats"},
      {"stats", "help", "summary"},
      {"--json"},
      {},
      {"--", "stats", "summary"},
  };
  for (auto words : lines) {
    words.insert(words.begin(), "vaxtel");
    SCOPED_TRACE(testing::PrintToString(words));
    const argparse::Command whole_root = build_cli_command();
    const argparse::Command named_root = build_cli_command_for(words);
    argparse::ParseOutcome whole = argparse::parse(whole_root, words, test::env_of({}));
    argparse::ParseOutcome named = argparse::parse(named_root, words, test::env_of({}));
    if (named.kind == OutcomeKind::version || whole.kind == OutcomeKind::version) {
      EXPECT_EQ(named.kind, whole.kind);
      EXPECT_EQ(named.text, whole.text);
      continue;
    }
    ASSERT_EQ(named.kind == OutcomeKind::parsed, whole.kind == OutcomeKind::parsed);
    if (whole.kind != OutcomeKind::parsed) continue;
    auto from_whole = parse_cli(whole.matches);
    auto from_named = parse_cli(named.matches);
    ASSERT_EQ(static_cast<bool>(from_named), static_cast<bool>(from_whole));
    if (from_whole) {
      EXPECT_EQ(*from_named, *from_whole);
    }
  }
}

}  // namespace
}  // namespace vaxtel::cli
