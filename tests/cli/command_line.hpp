#pragma once
// A group's declaration seen from its tests: a whole command line read as the program
// reads it (parser, then the group's reader), and a subcommand's arguments as one line of
// text each.

#include <optional>
#include <string>
#include <vector>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"

namespace vaxtel::cli::testing {

// What reading a command line gave: the root record, or the message and exit status.
struct ReadLine {
  std::optional<Cli> cli;
  std::string text;
  int exit_code = 0;
};

// `words` (without the program name) read with an empty environment.
inline ReadLine read_line(std::vector<std::string> words) {
  const argparse::Command root = build_cli_command();
  words.insert(words.begin(), "vaxtel");
  argparse::ParseOutcome outcome =
      argparse::parse(root, words, [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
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

}  // namespace vaxtel::cli::testing
