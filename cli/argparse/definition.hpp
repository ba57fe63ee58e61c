#pragma once
// The declarative command tree: commands with their options, positional arguments and
// subcommands. The parser, the help renderer and the invariant tests all read it; nothing
// here knows any particular program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxtel::cli::argparse {

// How an argument's value is read: any valid UTF-8 text, a decimal 64-bit signed integer,
// or a flag that takes no value and is true when given.
enum class ValueKind { text, i64, flag };

// One option or positional argument. Built with the factories and chained setters:
//   Arg::option("page_size", ValueKind::i64).default_value("25")
// A value option's long name and value name derive from its id ("page_size" gives
// `--page-size <PAGE_SIZE>`) until set otherwise; a positional's value name likewise.
class Arg {
 public:
  static Arg option(std::string id, ValueKind kind = ValueKind::text);
  static Arg flag(std::string id);
  static Arg positional(std::string id, ValueKind kind = ValueKind::text);

  Arg& short_name(char name);
  Arg& long_name(std::string name);
  Arg& value_name(std::string name);
  Arg& help(std::string text);
  // A text that goes through the same value reading as a given value.
  Arg& default_value(std::string text);
  // An environment variable that fills the option, also with an empty value, at every
  // level where the option is accepted and not given.
  Arg& env(std::string variable);
  Arg& required();
  // Accepted but left out of every help text and usage line.
  Arg& hidden();
  // Accepted at this command and every command below it; one value for the whole line.
  Arg& global();
  // Its value is a secret: no message repeats a word that may be meant as it.
  Arg& secret();
  // When not given, holds the value that the global option of the same id (declared by
  // an ancestor and shadowed here) resolved to over the whole command line.
  Arg& falls_back_to_global();

  const std::string& id() const { return m_id; }
  ValueKind kind() const { return m_kind; }
  bool is_positional() const { return m_positional; }
  char short_name() const { return m_short; }              // '\0' when none
  const std::string& long_name() const { return m_long; }  // empty when none
  const std::string& value_name() const { return m_value_name; }
  const std::string& help() const { return m_help; }
  const std::optional<std::string>& default_value() const { return m_default; }
  const std::optional<std::string>& env() const { return m_env; }
  bool is_required() const { return m_required; }
  bool is_hidden() const { return m_hidden; }
  bool is_global() const { return m_global; }
  bool is_secret() const { return m_secret; }
  bool falls_back_to_global_value() const { return m_falls_back; }
  bool takes_value() const { return m_kind != ValueKind::flag; }

 private:
  Arg(std::string id, ValueKind kind, bool positional);

  std::string m_id;
  ValueKind m_kind;
  bool m_positional;
  char m_short = '\0';
  std::string m_long;
  std::string m_value_name;
  std::string m_help;
  std::optional<std::string> m_default;
  std::optional<std::string> m_env;
  bool m_required = false;
  bool m_hidden = false;
  bool m_global = false;
  bool m_secret = false;
  bool m_falls_back = false;
};

// A command: its texts, arguments and subcommands. Every command gets `-h, --help`; a
// command with a version gets `-V, --version`; a command with subcommands (or one that
// requires a subcommand) gets the `help` subcommand.
class Command {
 public:
  explicit Command(std::string name);

  Command& about(std::string text);
  Command& after_help(std::string text);
  Command& version(std::string text);
  Command& arg(Arg arg);
  Command& subcommand(Command command);
  // A command line that stops at this command without a subcommand is a usage error.
  Command& require_subcommand();
  // With `require_subcommand`: when nothing at all was given at this command's level
  // (neither on the command line nor through an environment binding) its help goes to
  // standard error instead of the missing-subcommand error.
  Command& help_when_bare();

  const std::string& name() const { return m_name; }
  const std::string& about() const { return m_about; }
  const std::string& after_help() const { return m_after_help; }
  const std::optional<std::string>& version() const { return m_version; }
  const std::vector<Arg>& args() const { return m_args; }
  const std::vector<Command>& subcommands() const { return m_subcommands; }
  bool requires_subcommand() const { return m_requires_subcommand; }
  bool shows_help_when_bare() const { return m_help_when_bare; }
  // The subcommand named exactly `name`, or null.
  const Command* find_subcommand(std::string_view name) const;
  // Whether the `help` subcommand exists here.
  bool has_help_subcommand() const { return !m_subcommands.empty() || m_requires_subcommand; }

 private:
  std::string m_name;
  std::string m_about;
  std::string m_after_help;
  std::optional<std::string> m_version;
  std::vector<Arg> m_args;
  std::vector<Command> m_subcommands;
  bool m_requires_subcommand = false;
  bool m_help_when_bare = false;
};

// The parser's own entries, shared by the parser and the help renderer.
const Arg& help_arg();
const Arg& version_arg();
inline constexpr std::string_view k_help_command_name = "help";
inline constexpr std::string_view k_help_command_about = "Print this message or the help of the given subcommand(s)";

// What one level of a command line accepts: the command at the end of `path` (root
// first), its own options, the global options of its ancestors that no own argument
// shadows (same id, long or short name), and its positionals. Pointers point into the
// tree, which must outlive the view.
struct LevelView {
  std::vector<const Command*> path;
  std::vector<const Arg*> options;      // own options in order, then inherited globals
  std::vector<const Arg*> positionals;  // own positionals in order

  const Command& command() const { return *path.back(); }
};
LevelView make_level(std::vector<const Command*> path);

// The form of an argument in messages and usage lines: `--page <PAGE>`, `--json`,
// `-x <X>` when it has no long name, `<ID>` for a positional.
std::string usage_form(const Arg& arg);

}  // namespace vaxtel::cli::argparse
