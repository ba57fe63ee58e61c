// track and batch: sending tracking events.
#include "cli/commands/tracking.hpp"

#include "api/tracking.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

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
  auto file = argparse::require_text(matches, "file");
  if (!file) return file.error();
  return cmd::Batch{std::move(*file)};
}

Result<void, CliError> run_track_command(const cmd::Track& track, const api::ApiClient& client,
                                         std::string_view website_id, OutputMode mode, Output& out) {
  api::SendPayload item;
  item.payload.website = std::string(website_id);
  item.payload.hostname = track.hostname;
  item.payload.url = track.url;
  item.payload.name = track.event_name;
  if (track.data) {
    auto data = api::parse_json(*track.data);
    if (!data) return Err{CliError::other("Invalid JSON data: " + data.error().to_string())};
    item.payload.data = std::move(*data);
  }

  auto answer = api::send_event(client, item);
  if (!answer) return Err{CliError(std::move(answer).error())};
  if (mode == OutputMode::Json) {
    out.print_json_text(api::send_response_json(*answer));
    return {};
  }
  out.print_success("Event sent");
  out.print_heading("Response");
  if (answer->session_id) out.print_field("Session ID", *answer->session_id);
  if (answer->visit_id) out.print_field("Visit ID", *answer->visit_id);
  if (answer->cache) out.print_field("Cache", *answer->cache);
  return {};
}

}  // namespace vaxtel::cli
