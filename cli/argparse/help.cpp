// Help pages, usage lines and usage-error texts.
#include "cli/argparse/help.hpp"

#include <algorithm>
#include <utility>

#include "cli/argparse/values.hpp"

namespace vaxtel::cli::argparse {

namespace {

// Left is the name column and right the help column; an empty right text ends the line after the
// name, with no padding.
struct Entry {
  std::string left;
  std::string right;
};

// Code points, which is the display width for the texts we align (names and value names).
std::size_t display_width(std::string_view text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (two bytes) counts
  // 1 and "page" counts 4.
  std::size_t width = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

// Pads each help text to start two spaces after the widest name: with names "-h, --help" (10) and
// "--json" (6), the second gets 10 - 6 + 2 = 6 spaces. The leading "\n" makes the blank line
// before every heading.
std::string render_section(std::string_view heading, const std::vector<Entry>& entries) {
  std::size_t width = 0;
  for (const Entry& e : entries) width = std::max(width, display_width(e.left));
  std::string out = "\n";
  out += heading;
  out += ":\n";
  for (const Entry& e : entries) {
    out += "  ";
    out += e.left;
    if (!e.right.empty()) {
      out.append(width - display_width(e.left) + 2, ' ');
      out += e.right;
    }
    out += '\n';
  }
  return out;
}

// Without a short name two spaces stand in for "-x" and two more for ", ", so every long name
// starts in the same column: "-p, --page <PAGE>" above "    --json".
std::string option_left(const Arg& arg) {
  std::string out = arg.short_name() != '\0' ? std::string("-") + arg.short_name() : "  ";
  if (!arg.long_name().empty()) {
    out += arg.short_name() != '\0' ? ", " : "  ";
    out += "--" + arg.long_name();
  }
  if (arg.takes_value()) out += " <" + arg.value_name() + ">";
  return out;
}

std::string arg_right(const Arg& arg, const api::EnvLookup& env) {
  std::vector<std::string> parts;
  if (!arg.help().empty()) parts.push_back(arg.help());
  if (arg.env()) {
    // With no lookup, or an unset variable, the value shows as empty; whatever the lookup returns
    // is made valid UTF-8 before it is shown.
    const std::optional<std::string> value = env ? env(*arg.env()) : std::nullopt;
    parts.push_back("[env: " + *arg.env() + "=" + to_valid_utf8(value.value_or("")) + "]");
  }
  if (arg.default_value()) parts.push_back("[default: " + *arg.default_value() + "]");
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// Required positionals show as <NAME>, optional ones as [NAME].
std::string positional_form(const Arg& arg) {
  return arg.is_required() ? "<" + arg.value_name() + ">" : "[" + arg.value_name() + "]";
}

}  // namespace

// Entry 0 of the path is the root and is shown as the program name; only the names below it
// follow. The built-in help and version options are not in level.options, so they never cause "
// [OPTIONS]" on their own.
std::string usage_line(const std::vector<const Command*>& path, std::string_view program) {
  const LevelView level = make_level(path);
  const Command& cmd = level.command();
  std::string out(program);
  for (std::size_t i = 1; i < path.size(); ++i) out += " " + path[i]->name();
  const bool has_optional = std::any_of(level.options.begin(), level.options.end(),
                                        [](const Arg* a) { return !a->is_hidden() && !a->is_required(); });
  if (has_optional) out += " [OPTIONS]";
  for (const Arg* arg : level.options) {
    if (arg->is_required() && !arg->is_hidden()) {
      out += ' ';
      out += usage_form(*arg);
    }
  }
  for (const Arg* arg : level.positionals) {
    if (!arg->is_hidden()) {
      out += ' ';
      out += positional_form(*arg);
    }
  }
  // The command slot appears exactly when the help subcommand exists: <COMMAND> when one is
  // required, else [COMMAND].
  if (cmd.has_help_subcommand()) out += cmd.requires_subcommand() ? " <COMMAND>" : " [COMMAND]";
  return out;
}

std::string render_help(const std::vector<const Command*>& path, std::string_view program, const api::EnvLookup& env) {
  const LevelView level = make_level(path);
  const Command& cmd = level.command();
  std::string out;
  if (!cmd.about().empty()) out += cmd.about() + "\n\n";
  out += "Usage: " + usage_line(path, program) + "\n";

  // The built-in "help" entry always comes after the declared subcommands.
  if (cmd.has_help_subcommand()) {
    std::vector<Entry> commands;
    for (const Command& sub : cmd.subcommands()) commands.push_back({sub.name(), sub.about()});
    commands.push_back({std::string(k_help_command_name), std::string(k_help_command_about)});
    out += render_section("Commands", commands);
  }

  std::vector<Entry> arguments;
  for (const Arg* arg : level.positionals) {
    if (!arg->is_hidden()) arguments.push_back({positional_form(*arg), arg_right(*arg, env)});
  }
  if (!arguments.empty()) out += render_section("Arguments", arguments);

  std::vector<Entry> options;
  for (const Arg* arg : level.options) {
    if (!arg->is_hidden()) options.push_back({option_left(*arg), arg_right(*arg, env)});
  }
  // The help option is always listed, so the Options section is never empty; the version option
  // follows only when this command has a version.
  options.push_back({option_left(help_arg()), help_arg().help()});
  if (cmd.version()) options.push_back({option_left(version_arg()), version_arg().help()});
  out += render_section("Options", options);

  if (!cmd.after_help().empty()) {
    out += "\n" + cmd.after_help();
    // Keeps the page ending in a newline whatever the after-help text ends with.
    if (out.back() != '\n') out += '\n';
  }
  return out;
}

std::string format_usage_error(std::string_view message, const std::vector<std::string>& tips, std::string_view usage) {
  std::string out = "error: ";
  out += message;
  out += '\n';
  // The blank line between the message and the tips appears only when there are tips.
  if (!tips.empty()) out += '\n';
  for (const std::string& tip : tips) out += "  tip: " + tip + "\n";
  out += "\nUsage: ";
  out += usage;
  out += "\n\nFor more information, try '--help'.\n";
  return out;
}

std::string format_read_error(const Command& root, const ReadError& error, std::string_view program) {
  // Uses the root's usage line and no tips, whichever level the value was read for.
  return format_usage_error(error.message, {}, usage_line({&root}, program));
}

}  // namespace vaxtel::cli::argparse
