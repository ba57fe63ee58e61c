// The command-line parser over the whole command tree, and the reading of what it accepts
// into the program's records: the words are the input split at NUL bytes. Nothing runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vaxtel::cli::argparse::Command root = vaxtel::cli::build_cli_command();
  std::vector<std::string> args = {"vaxtel"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) args.push_back(word);
  // One variable may be set, so that bound options are read from the environment too.
  auto env = [&args](std::string_view name) -> std::optional<std::string> {
    if (name == "VAXTEL_WEBSITE" && args.size() > 2) return args[1];
    return std::nullopt;
  };
  auto outcome = vaxtel::cli::argparse::parse(root, args, env);
  if (outcome.kind != vaxtel::cli::argparse::OutcomeKind::parsed) return 0;
  auto cli = vaxtel::cli::parse_cli(outcome.matches);
  if (!cli) (void)vaxtel::cli::argparse::format_read_error(root, cli.error(), "vaxtel");
  return 0;
}
