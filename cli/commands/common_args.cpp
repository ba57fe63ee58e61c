// Arguments shared by several command groups.
#include "cli/commands/common_args.hpp"

#include <utility>

namespace vaxtel::cli {

using argparse::Arg;
using argparse::ValueKind;

// The default "1" matches the initial page in the records that page_opt binds. The value is read
// as a 64-bit integer.
Arg page_arg() { return Arg::option("page", ValueKind::i64).default_value("1"); }

// The default "25" matches the records' initial page size.
Arg page_size_arg() { return Arg::option("page_size", ValueKind::i64).default_value("25"); }

// The short name 's' matches the one start_opt gives.
Arg start_arg(std::string help) { return Arg::option("start").short_name('s').help(std::move(help)); }

Arg end_arg(std::string help) { return Arg::option("end").short_name('e').help(std::move(help)); }

Arg period_arg(std::string help) { return Arg::option("period").help(std::move(help)); }

}  // namespace vaxtel::cli
