// track and batch: sending tracking events.
#include "cli/commands/tracking.hpp"

#include "api/tracking.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

constexpr const char* k_track_examples =
    "Examples:\n"
    "  vaxtel track \"button_click\" -w <website-id> --data '{\"key\":\"val\"}'\n"
    "  vaxtel track \"page_view\" --url /pricing\n";

constexpr const char* k_batch_examples = "Examples:\n  vaxtel batch --file events.json\n";

Result<void, CliError> run_track(const cmd::Track& track, Context& ctx) {
  api::SendPayload item;
  item.payload.website = ctx.website();
  item.payload.hostname = track.hostname;
  item.payload.url = track.url;
  item.payload.name = track.event_name;
  if (track.data) {
    auto data = api::parse_json(*track.data);
    if (!data) return CliError::other("Invalid JSON data: " + data.error().to_string());
    item.payload.data = std::move(*data);
  }

  auto answer = ctx.send(api::send_event(item));
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.print_record(*answer);
    return {};
  }
  ctx.out.print_success("Event sent");
  ctx.out.print_heading("Response");
  if (answer->session_id) ctx.out.print_field("Session ID", *answer->session_id);
  if (answer->visit_id) ctx.out.print_field("Visit ID", *answer->visit_id);
  if (answer->cache) ctx.out.print_field("Cache", *answer->cache);
  return {};
}

Result<void, CliError> run_batch(const cmd::Batch&, Context&) { return not_available("batch"); }

}  // namespace

const Unit<cmd::Track>& describe(tag<cmd::Track>) {
  static const Sub<cmd::Track> track = [] {
    Sub<cmd::Track> declared("track", run_track);
    declared.about("Send a tracking event")
        .after_help(k_track_examples)
        .needs(k_needs_website)
        .own_website(&cmd::Track::website)
        .arg(pos("event_name", &cmd::Track::event_name).required().help("Event name"))
        .arg(opt("website", &cmd::Track::website).short_name('w').help("Website ID override"))
        .arg(opt("url", &cmd::Track::url).help("Page URL"))
        .arg(opt("data", &cmd::Track::data).help("Custom data as JSON"))
        .arg(opt("hostname", &cmd::Track::hostname).help("Hostname override"));
    return declared;
  }();
  return track;
}

const Unit<cmd::Batch>& describe(tag<cmd::Batch>) {
  static const Sub<cmd::Batch> batch = [] {
    Sub<cmd::Batch> declared("batch", run_batch);
    declared.about("Send batch tracking events from a file")
        .after_help(k_batch_examples)
        .needs(k_needs_client)
        .arg(opt("file", &cmd::Batch::file).required().help("JSON file with array of events"));
    return declared;
  }();
  return batch;
}

}  // namespace vaxtel::cli
