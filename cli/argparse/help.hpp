#pragma once
// Texts the parser writes: help pages, usage lines and usage errors, all generated from
// the definitions. Plain text, no styling.
//
// A help page is: the about text, a blank line, "Usage: " and the usage line, then the
// sections "Commands:", "Arguments:" and "Options:" (each only when it has entries,
// each after a blank line), then the after-help text after a blank line. Each entry is
// indented by two spaces; the help column of a section starts two spaces after its
// widest entry. Options show `-s, --long <VALUE>`, or four spaces in place of the short
// form; their help is followed by "[env: NAME=value]" and "[default: value]" where set.

#include <string>
#include <string_view>
#include <vector>

#include "api/env.hpp"
#include "cli/argparse/definition.hpp"
#include "cli/argparse/reading.hpp"

namespace vaxtel::cli::argparse {

// The help page of the command at the end of `path` (root first). `env` supplies the
// values shown for options with an environment binding.
std::string render_help(const std::vector<const Command*>& path, std::string_view program, const api::EnvLookup& env);

// "{program} {names below the root} [OPTIONS] {required options} {positionals} <COMMAND>"
std::string usage_line(const std::vector<const Command*>& path, std::string_view program);

// "error: {message}\n", the tips ("\n  tip: {tip}\n" for the first, "  tip: {tip}\n" for
// the others), "\nUsage: {usage}\n" and "\nFor more information, try '--help'.\n".
std::string format_usage_error(std::string_view message, const std::vector<std::string>& tips, std::string_view usage);

// A reading error formatted against the root definition `root`, with its usage line.
std::string format_read_error(const Command& root, const ReadError& error, std::string_view program);

}  // namespace vaxtel::cli::argparse
