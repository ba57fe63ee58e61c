#pragma once
// The command tree seen from its tests: a whole command line read as the program reads it
// (parser, then the readers), the records and refusals of tables of lines, and a
// subcommand's arguments as one line of text each.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"
#include "tests/support/env_lookup.hpp"

namespace vaxtel::cli::testing {

// What reading a command line gave: the root record, or the message and exit status.
struct ReadLine {
  std::optional<Cli> cli;
  std::string text;  // the message when the line was not accepted
  int exit_code = 0;
};

// `words` (without the program name) read with the environment `env`.
inline ReadLine read_line(std::vector<std::string> words, const std::map<std::string, std::string>& env = {}) {
  const argparse::Command root = build_cli_command();
  words.insert(words.begin(), "vaxtel");
  argparse::ParseOutcome outcome = argparse::parse(root, words, test::env_of(env));
  if (outcome.kind != argparse::OutcomeKind::parsed) return {std::nullopt, outcome.text, outcome.exit_code()};
  auto cli = parse_cli(outcome.matches);
  if (!cli) return {std::nullopt, argparse::format_read_error(build_cli_command(), cli.error(), "vaxtel"), 2};
  return {std::move(*cli), "", 0};
}

// `arg` as the help would show its form, then what else it carries: "<ID> required
// [Report ID]", "--page <PAGE> i64 =1", "--body <BODY> [Report body JSON or @file.json]".
// A short name, an environment variable or the hidden mark are named too.
inline std::string describe_arg(const argparse::Arg& arg) {
  std::string text = arg.is_positional() ? "<" + arg.value_name() + ">" : "--" + arg.long_name();
  if (!arg.is_positional() && arg.takes_value()) text += " <" + arg.value_name() + ">";
  if (arg.kind() == argparse::ValueKind::i64) text += " i64";
  if (arg.is_required()) text += " required";
  if (arg.default_value()) text += " =" + *arg.default_value();
  if (arg.short_name() != '\0') text += std::string(" short -") + arg.short_name();
  if (arg.env()) text += " env " + *arg.env();
  if (arg.is_hidden()) text += " hidden";
  if (!arg.help().empty()) text += " [" + arg.help() + "]";
  return text;
}

// Each argument of `command` that is its own (not a global one), described.
inline std::vector<std::string> own_args(const argparse::Command& command) {
  std::vector<std::string> described;
  for (const argparse::Arg& arg : command.args()) {
    if (!arg.is_global()) described.push_back(describe_arg(arg));
  }
  return described;
}

// A subcommand as its group declares it: name, about text and its own arguments
// described (see describe_arg), in order.
struct SubcommandRow {
  std::string name;
  std::string about;
  std::vector<std::string> args;
};

// Checks that `group` has the about text `about`, no after-help text, requires a
// subcommand and shows its help when bare, and holds exactly the subcommands `rows`, in
// order, none with an after-help text or subcommands of its own.
inline void expect_group(const argparse::Command& group, const std::string& about,
                         const std::vector<SubcommandRow>& rows) {
  EXPECT_EQ(group.about(), about);
  EXPECT_EQ(group.after_help(), "");
  EXPECT_TRUE(group.requires_subcommand());
  EXPECT_TRUE(group.shows_help_when_bare());
  ASSERT_EQ(group.subcommands().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const argparse::Command& sub = group.subcommands()[i];
    EXPECT_EQ(sub.name(), rows[i].name);
    EXPECT_EQ(sub.about(), rows[i].about);
    EXPECT_EQ(sub.after_help(), "");
    EXPECT_TRUE(sub.subcommands().empty());
    EXPECT_EQ(own_args(sub), rows[i].args);
  }
}

// `group` followed by `words`.
inline std::vector<std::string> after_group(const std::string& group, const std::vector<std::string>& words) {
  std::vector<std::string> line = {group};
  line.insert(line.end(), words.begin(), words.end());
  return line;
}

// A command line (after the group's name, when one is given) and the record it must read into.
template <class Record>
struct RecordCase {
  std::string name;
  std::vector<std::string> words;
  Record want;
};

// Checks that each case's whole line reads into its record.
inline void expect_records(const std::vector<RecordCase<Commands>>& cases) {
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE(c.name + ": " + words);
    const ReadLine line = read_line(c.words);
    ASSERT_TRUE(line.cli) << line.text;
    EXPECT_EQ(line.cli->command.index(), c.want.index());
    EXPECT_TRUE(line.cli->command == c.want);
  }
}

// Checks that each case, after `group`, reads into its record.
template <class Record>
void expect_records(const std::string& group, const std::vector<RecordCase<Record>>& cases) {
  std::vector<RecordCase<Commands>> lines;
  for (const auto& c : cases) lines.push_back({c.name, after_group(group, c.words), Commands{c.want}});
  expect_records(lines);
}

// A command line (after the group's name, when one is given) and the first line of the
// parser's refusal.
struct RefusedCase {
  std::string name;
  std::vector<std::string> words;
  std::string first_line;
};

// Checks that each case's whole line is a usage error (exit status 2) with its first line.
inline void expect_refused(const std::vector<RefusedCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadLine line = read_line(c.words);
    ASSERT_FALSE(line.cli);
    EXPECT_EQ(line.exit_code, 2);
    EXPECT_EQ(line.text.substr(0, line.text.find('\n')), c.first_line) << line.text;
  }
}

// Checks that each case, after `group`, is a usage error (exit status 2) with its first line.
inline void expect_refused(const std::string& group, const std::vector<RefusedCase>& cases) {
  std::vector<RefusedCase> lines;
  for (const auto& c : cases) lines.push_back({c.name, after_group(group, c.words), c.first_line});
  expect_refused(lines);
}

}  // namespace vaxtel::cli::testing
