// Entry point of the vaxtel program: parses the command line and ends early on help,
// version and usage errors.
#include <cstdio>
#include <string>
#include <vector>

#include "argparse/help.hpp"
#include "argparse/parser.hpp"
#include "definition.hpp"

namespace {

constexpr int k_exit_failure = 1;
constexpr int k_exit_usage = 2;

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vaxtel::cli;
  const std::vector<std::string> args(argv, argv + argc);

  const argparse::Command root = build_cli_command();
  argparse::ParseOutcome outcome = argparse::parse(root, args);
  if (outcome.kind != argparse::OutcomeKind::parsed) {
    write(outcome.to_stdout() ? stdout : stderr, outcome.text);
    return outcome.exit_code();
  }

  auto cli = parse_cli(outcome.matches);
  if (!cli) {
    // Formatted against a fresh definition, as every reading error is.
    write(stderr, argparse::format_read_error(build_cli_command(), cli.error(),
                                              argparse::program_name(args, root)));
    return k_exit_usage;
  }

  write(stderr, "vaxtel: command not available yet\n");
  return k_exit_failure;
}
