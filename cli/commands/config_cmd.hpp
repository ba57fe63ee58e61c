#pragma once
// config: show, set, get and path. Argument records and their declaration.

#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct ConfigShow {
  bool operator==(const ConfigShow&) const = default;
};
// Any key passes the parser; the config command checks it.
struct ConfigSet {
  std::string key;
  std::string value;
  bool operator==(const ConfigSet&) const = default;
};
struct ConfigGet {
  std::string key;
  bool operator==(const ConfigGet&) const = default;
};
struct ConfigPath {
  bool operator==(const ConfigPath&) const = default;
};
using ConfigCommand = std::variant<ConfigShow, ConfigSet, ConfigGet, ConfigPath>;

// The declaration of `config` and its four subcommands, which resolve nothing. `show`
// prints the settings (token and API key only as set or not set) and the file's path;
// `get` prints one displayed value and `path` the file's path, bare on standard output in
// human mode; `set` stores the value and writes the file. They fail with Other "Unknown
// config key: {key}" for a key other than url, token, api_key and default_website_id
// (nothing changed), and with Config when the file cannot be written.
const Unit<ConfigCommand>& describe(tag<ConfigCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<ConfigCommand>) { return "config"; }

}  // namespace vaxtel::cli
