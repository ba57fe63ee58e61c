// track and batch: sending tracking events.
#include "commands/tracking.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

// Adds the arguments of track to `track` itself, with no subcommands. Only the event_name
// positional is required, and --url here is the page URL, under the same id as the global option.
Command build_track_command(Command track) {
  track.arg(Arg::positional("event_name").required().help("Event name"))
      .arg(Arg::option("website").short_name('w').help("Website ID override"))
      .arg(Arg::option("url").help("Page URL"))
      .arg(Arg::option("data").help("Custom data as JSON"))
      .arg(Arg::option("hostname").help("Hostname override"));
  return track;
}

Command build_batch_command(Command batch) {
  batch.arg(Arg::option("file").required().help("JSON file with array of events"));
  return batch;
}

// event_name is required and is checked first, so a missing name returns before any option is
// taken. The record is returned directly and converted into the success result.
Result<cmd::Track, ReadError> parse_track_command(argparse::Matches& matches) {
  auto event_name = argparse::require_text(matches, "event_name");
  if (!event_name) return event_name.error();
  cmd::Track track;
  track.event_name = std::move(*event_name);
  track.website = matches.take_text("website");
  track.url = matches.take_text("url");
  track.data = matches.take_text("data");
  track.hostname = matches.take_text("hostname");
  return track;
}

Result<cmd::Batch, ReadError> parse_batch_command(argparse::Matches& matches) {
  // --file is required in the definition, and its text is kept as the path was given.
  auto file = argparse::require_text(matches, "file");
  if (!file) return file.error();
  return cmd::Batch{std::move(*file)};
}

}  // namespace vaxtel::cli
