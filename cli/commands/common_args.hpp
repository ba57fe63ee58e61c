#pragma once
// Arguments that many command groups declare alike: paging and date ranges.

#include <string>

#include "cli/argparse/definition.hpp"

namespace vaxtel::cli {

// `--page <PAGE>`, a 64-bit integer with the default 1 and no help text.
argparse::Arg page_arg();
// `--page-size <PAGE_SIZE>`, a 64-bit integer with the default 25 and no help text.
argparse::Arg page_size_arg();
// `-s, --start <START>`, `-e, --end <END>` and `--period <PERIOD>`, texts with the help
// text `help` (none when empty).
argparse::Arg start_arg(std::string help = {});
argparse::Arg end_arg(std::string help = {});
argparse::Arg period_arg(std::string help = {});

}  // namespace vaxtel::cli
