// Builders of the command tree and the level view that the parser and help share.
#include "cli/argparse/definition.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vaxtel::cli::argparse {

namespace {

// Underscores become hyphens, so the id "api_key" gives the long name "api-key".
std::string to_long_name(std::string_view id) {
  std::string out(id);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// Each byte is uppercased through unsigned char, so only ASCII letters change and underscores
// stay: "website_id" gives "WEBSITE_ID".
std::string to_value_name(std::string_view id) {
  std::string out(id);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Names are derived from the id here: positionals get no long name and flags no value name. A
// later long_name or value_name call replaces the derived one.
Arg::Arg(std::string id, ValueKind kind, bool positional)
    : m_id(std::move(id)), m_kind(kind), m_positional(positional) {
  if (!m_positional) m_long = to_long_name(m_id);
  if (m_kind != ValueKind::flag) m_value_name = to_value_name(m_id);
}

Arg Arg::option(std::string id, ValueKind kind) { return Arg(std::move(id), kind, false); }
Arg Arg::flag(std::string id) { return Arg(std::move(id), ValueKind::flag, false); }
Arg Arg::positional(std::string id, ValueKind kind) { return Arg(std::move(id), kind, true); }

Arg& Arg::short_name(char name) {
  m_short = name;
  return *this;
}
Arg& Arg::long_name(std::string name) {
  m_long = std::move(name);
  return *this;
}
Arg& Arg::value_name(std::string name) {
  m_value_name = std::move(name);
  return *this;
}
Arg& Arg::help(std::string text) {
  m_help = std::move(text);
  return *this;
}
Arg& Arg::default_value(std::string text) {
  m_default = std::move(text);
  return *this;
}
Arg& Arg::env(std::string variable) {
  m_env = std::move(variable);
  return *this;
}
Arg& Arg::required() {
  m_required = true;
  return *this;
}
Arg& Arg::hidden() {
  m_hidden = true;
  return *this;
}
Arg& Arg::secret() {
  m_secret = true;
  return *this;
}
Arg& Arg::global() {
  m_global = true;
  return *this;
}
Arg& Arg::falls_back_to_global() {
  m_falls_back = true;
  return *this;
}

Command::Command(std::string name) : m_name(std::move(name)) {}

Command& Command::about(std::string text) {
  m_about = std::move(text);
  return *this;
}
Command& Command::after_help(std::string text) {
  m_after_help = std::move(text);
  return *this;
}
Command& Command::version(std::string text) {
  m_version = std::move(text);
  return *this;
}
Command& Command::arg(Arg arg) {
  m_args.push_back(std::move(arg));
  return *this;
}
Command& Command::subcommand(Command command) {
  m_subcommands.push_back(std::move(command));
  return *this;
}
Command& Command::require_subcommand() {
  m_requires_subcommand = true;
  return *this;
}
Command& Command::help_when_bare() {
  m_help_when_bare = true;
  return *this;
}

// Linear search over the subcommands in the order they were added; with duplicate names the first
// one wins, and an unknown name gives nullptr.
const Command* Command::find_subcommand(std::string_view name) const {
  for (const Command& sub : m_subcommands) {
    if (sub.name() == name) return &sub;
  }
  return nullptr;
}

// Built once on first use and handed out by reference, so every level shares one help flag.
const Arg& help_arg() {
  static const Arg arg = Arg::flag("help").short_name('h').help("Print help");
  return arg;
}

const Arg& version_arg() {
  static const Arg arg = Arg::flag("version").short_name('V').help("Print version");
  return arg;
}

// Own arguments come first, in declaration order. After them come the global options of each
// ancestor, from the root down; the last command on the path is excluded because its arguments are
// already its own.
LevelView make_level(std::vector<const Command*> path) {
  LevelView view;
  view.path = std::move(path);
  const Command& cmd = view.command();
  for (const Arg& arg : cmd.args()) {
    (arg.is_positional() ? view.positionals : view.options).push_back(&arg);
  }
  // An own argument hides a global when the ids match, when both have the same non-empty long
  // name, or when both have the same short name. An empty long name or a '\0' short name never
  // counts as a match.
  auto shadowed = [&](const Arg& global) {
    for (const Arg& own : cmd.args()) {
      if (own.id() == global.id()) return true;
      if (!own.long_name().empty() && own.long_name() == global.long_name()) return true;
      if (own.short_name() != '\0' && own.short_name() == global.short_name()) return true;
    }
    return false;
  };
  for (std::size_t depth = 0; depth + 1 < view.path.size(); ++depth) {
    for (const Arg& arg : view.path[depth]->args()) {
      if (arg.is_global() && !arg.is_positional() && !shadowed(arg)) view.options.push_back(&arg);
    }
  }
  return view;
}

// Options prefer the long form. For example, "api_key" taking a value gives "--api-key <API_KEY>",
// help gives "--help", and a positional gives "<WEBSITE_ID>".
std::string usage_form(const Arg& arg) {
  if (arg.is_positional()) return "<" + arg.value_name() + ">";
  std::string out = !arg.long_name().empty() ? "--" + arg.long_name() : std::string("-") + arg.short_name();
  if (arg.takes_value()) out += " <" + arg.value_name() + ">";
  return out;
}

}  // namespace vaxtel::cli::argparse
