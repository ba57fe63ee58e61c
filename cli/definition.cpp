// The root command, the top-level table and the reading of a parse into `Cli`.
#include "cli/definition.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "api/version.hpp"
#include "cli/error.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::Matches;
using argparse::ReadError;

namespace {

// The one-line description shown as the root command's about text.
constexpr const char* k_root_about = "CLI for self-hosted Vaxtel analytics instances";

std::string root_after_help() {
  return "Getting started:\n"
         "  vaxtel auth login --url " +
         std::string(k_example_server_url) +
         "\n"
         "  vaxtel websites list\n"
         "  vaxtel stats summary -w <website-id>\n"
         "  vaxtel track \"page_view\" -w <website-id> --url /hello\n"
         "  vaxtel today\n";
}

template <std::size_t I>
const auto& declaration() {
  return describe(tag<std::variant_alternative_t<I, Commands>>{});
}

template <std::size_t... I>
void add_all(Command& root, std::index_sequence<I...>) {
  (root.subcommand(declaration<I>().command()), ...);
}

template <std::size_t I>
constexpr std::string_view name_of() {
  return command_name(tag<std::variant_alternative_t<I, Commands>>{});
}

template <std::size_t I>
void add_if_named(Command& root, const std::vector<std::string>& args) {
  // Any word in `args`, whatever its position, adds the command it equals exactly, so an option
  // value that happens to match a command name adds that command too.
  if (std::find(args.begin(), args.end(), name_of<I>()) != args.end()) root.subcommand(declaration<I>().command());
}

template <std::size_t... I>
void add_named(Command& root, const std::vector<std::string>& args, std::index_sequence<I...>) {
  (add_if_named<I>(root, args), ...);
}

Command finish_root(Command root) {
  // Both builders end here, so the full tree and the partial tree get the same root settings.
  root.require_subcommand().help_when_bare().version(std::string(k_version));
  return root;
}

template <std::size_t I = 0>
Result<Commands, ReadError> read_named(const std::string& name, Matches& matches) {
  if constexpr (I == std::variant_size_v<Commands>) {
    return argparse::invalid_subcommand_error(name);
  } else {
    // By name first: looking at a declaration builds it.
    if (name_of<I>() != name) return read_named<I + 1>(name, matches);
    auto read = declaration<I>().read(matches);
    if (!read) return std::move(read).error();
    // The slot is chosen by index, so the value lands in exactly the alternative whose name
    // matched.
    return Commands{std::in_place_index<I>, std::move(*read)};
  }
}

// The root command and its global options, each bound to its field of `Cli`.
const Sub<Cli>& root_declaration() {
  // A function-local static: it is built once on the first call, and every later call returns that
  // same object.
  static const Sub<Cli> root = [] {
    Sub<Cli> declared("vaxtel", nullptr);
    // Each option is bound to its `Cli` member, and `env` names the environment variable it falls
    // back to.
    declared.about(k_root_about)
        .after_help(root_after_help())
        .arg(opt("url", &Cli::url).env("VAXTEL_URL").global().help("Vaxtel instance URL"))
        .arg(opt("token", &Cli::token).env("VAXTEL_TOKEN").global().hidden().secret().help("Authentication token"))
        .arg(opt("api_key", &Cli::api_key)
                 .env("VAXTEL_API_KEY")
                 .global()
                 .hidden()
                 .secret()
                 .help("API key for authentication"))
        .arg(opt("website", &Cli::website).short_name('w').env("VAXTEL_WEBSITE").global().help("Default website ID"))
        .arg(flag("json", &Cli::json).global().help("Output as JSON"))
        .arg(flag("verbose", &Cli::verbose).global().help("Enable verbose/debug output"))
        .arg(flag("no_color", &Cli::no_color).global().help("Disable colored output"));
    return declared;
  }();
  return root;
}

}  // namespace

Command build_commands(Command root) {
  add_all(root, std::make_index_sequence<std::variant_size_v<Commands>>{});
  return root;
}

// The full tree, with every command declaration built.
Command build_cli_command() { return finish_root(build_commands(root_declaration().command())); }

Command build_cli_command_for(const std::vector<std::string>& args) {
  Command root = root_declaration().command();
  // Only the commands named in `args` are declared. The root settings match those of the full
  // tree.
  add_named(root, args, std::make_index_sequence<std::variant_size_v<Commands>>{});
  return finish_root(std::move(root));
}

Result<Commands, ReadError> parse_commands(Matches& matches) {
  // Takes the chosen subcommand's matches out of the root's. If there are none, that is a
  // missing-subcommand error.
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  return read_named(sub->name, sub->matches);
}

Result<Cli, ReadError> parse_cli(Matches& matches) {
  // The root options are read before the subcommand, so an error in them is reported first.
  auto cli = root_declaration().read(matches);
  if (!cli) return std::move(cli).error();
  auto command = parse_commands(matches);
  if (!command) return std::move(command).error();
  // `command` is filled in last, once both reads have succeeded.
  cli->command = std::move(*command);
  return std::move(*cli);
}

}  // namespace vaxtel::cli
