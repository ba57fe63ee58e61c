// The root built with only the top-level commands a command line names: the names table
// matches the declarations, and a line is read exactly as over the whole tree.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"

namespace vaxtel::cli {
namespace {

using argparse::OutcomeKind;

TEST(NamedTree, NamesTableFollowsTheDeclarationsInOrder) {
  const argparse::Command root = build_cli_command();
  std::vector<std::string> declared;
  for (const auto& command : root.subcommands()) declared.push_back(command.name());
  const std::vector<std::string> table(k_command_names.begin(), k_command_names.end());
  EXPECT_EQ(declared, table);
}

TEST(NamedTree, HoldsOnlyTheNamedCommands) {
  const auto names_of = [](const argparse::Command& root) {
    std::vector<std::string> names;
    for (const auto& command : root.subcommands()) names.push_back(command.name());
    return names;
  };
  EXPECT_EQ(names_of(build_cli_command_for({"vaxtel", "stats", "summary"})), std::vector<std::string>{"stats"});
  // Every word counts, in help order, whatever it stands for on the line.
  EXPECT_EQ(names_of(build_cli_command_for({"vaxtel", "--url", "me", "stats", "summary"})),
            (std::vector<std::string>{"me", "stats"}));
  EXPECT_TRUE(build_cli_command_for({"vaxtel", "--version"}).subcommands().empty());
  EXPECT_EQ(build_cli_command_for({"vaxtel", "--version"}).version(), build_cli_command().version());
}

std::optional<std::string> no_env(const std::string&) { return std::nullopt; }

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
    argparse::ParseOutcome whole = argparse::parse(whole_root, words, no_env);
    argparse::ParseOutcome named = argparse::parse(named_root, words, no_env);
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
