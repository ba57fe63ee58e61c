// replays: list.
#include "commands/replays.hpp"

#include "commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Command;
using argparse::ReadError;

namespace {

// Help text appended after the usage of the list subcommand. It only describes the output and
// gives examples, and it has no effect on parsing.
constexpr const char* k_list_after_help =
    "Each replay prints a playback URL \xE2\x80\x94 open it in a browser (logged in to\n"
    "Vaxtel) to watch the session. Use --json to get the playbackUrl field.\n"
    "\n"
    "Examples:\n"
    "  vaxtel replays list -w <website-id> -s 7d\n"
    "  vaxtel replays list --json | jq '.[].playbackUrl'\n";

}  // namespace

// Returns `replays` with list as its only subcommand, using the shared date and paging arguments
// with help text of its own.
Command build_replays_commands(Command replays) {
  replays.subcommand(Command("list")
                         .about("List recorded session replays for the default website")
                         .after_help(k_list_after_help)
                         .arg(start_arg("Start date/time or relative (e.g. 7d, today)"))
                         .arg(end_arg("End date/time"))
                         .arg(period_arg("Period shorthand (7d, 30d, 90d, 1y)"))
                         .arg(page_arg())
                         .arg(page_size_arg()));
  return replays;
}

// Reads the matches of `replays`. With a single subcommand, any other name falls to the
// invalid-subcommand error, and list cannot fail here because all of its options are optional.
Result<ReplaysCommand, ReadError> parse_replays_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "list") {
    ReplaysList list;
    list.start = m.take_text("start");
    list.end = m.take_text("end");
    list.period = m.take_text("period");
    list.page = m.take_i64("page");
    list.page_size = m.take_i64("page_size");
    return ReplaysCommand{std::move(list)};
  }
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli
