#pragma once
// Matches a command line against a command tree. The parse never prints or exits: it
// returns what to do (the matches, or a text with its stream and exit status).
//
// Words: "--name=value" and "--name value" for long options, "-xVALUE", "-x=VALUE" and
// "-x VALUE" for short ones, "-ab" for several short flags, "--" ends the options of the
// command line. A word of two or more characters that starts with "-" is always taken
// for an option, so it is never the value of a preceding option nor a positional
// (`--limit -1` fails; `--limit=-1` works); a lone "-" is a value.

#include <optional>
#include <string>
#include <vector>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/help.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"

namespace vaxtel::cli::argparse {

enum class OutcomeKind {
  parsed,         // `matches` holds the result
  help,           // help text for standard output, exit status 0
  version,        // version line for standard output, exit status 0
  usage_error,    // error text for standard error, exit status 2
  help_on_error,  // help of a command given without its subcommand: standard error, status 2
};

struct ParseOutcome {
  OutcomeKind kind = OutcomeKind::parsed;
  std::string text;
  std::optional<ErrorKind> error_kind;  // set for usage_error
  Matches matches;                      // filled for parsed

  // 0 for parsed, help and version; 2 for the others.
  int exit_code() const;
  // Whether `text` belongs on standard output (help and version) rather than standard error.
  bool to_stdout() const;
};

// The file name of `args[0]`, the program name shown in usage lines; the root's name
// when `args` is empty.
std::string program_name(const std::vector<std::string>& args, const Command& root);

// Parses `args` (args[0] is the program's path) against the tree under `root`, looking up
// bound variables through `env`. After success every global option holds, at each level
// that accepts it, the one value of the whole line: the strongest source wins (command
// line over environment), and among equal sources the deepest level.
ParseOutcome parse(const Command& root, const std::vector<std::string>& args,
                   const api::EnvLookup& env = api::process_env);

}  // namespace vaxtel::cli::argparse
