// track and batch: sending tracking events.
#include "cli/commands/tracking.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/tracking.hpp"
#include "cli/context.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

namespace {

// Shown after the help text of track through after_help.
constexpr const char* k_track_examples =
    "Examples:\n"
    "  vaxtel track \"button_click\" -w <website-id> --data '{\"key\":\"val\"}'\n"
    "  vaxtel track \"page_view\" --url /pricing\n";

constexpr const char* k_batch_examples = "Examples:\n  vaxtel batch --file events.json\n";

Result<void, CliError> run_track(const cmd::Track& track, Context& ctx) {
  api::SendPayload item;
  // ctx.website() supplies the website id; hostname, url and event name are copied from the record
  // unchecked.
  item.payload.website = ctx.website();
  item.payload.hostname = track.hostname;
  item.payload.url = track.url;
  item.payload.name = track.event_name;
  // --data is parsed only when given, and the parsed value replaces the text, so the payload
  // carries JSON rather than a string.
  if (track.data) {
    auto data = api::parse_json(*track.data);
    if (!data) return CliError::other("Invalid JSON data: " + data.error().to_string());
    item.payload.data = std::move(*data);
  }

  // The typed SendResponse is turned into JSON by api::to_value so render_fields can read Session
  // ID, Visit ID and Cache, each marked text_if_given.
  return ctx.show(api::send_event(item), [](Output& out, const api::SendResponse& answer) {
    out.print_success("Event sent");
    out.print(render_heading("Response", out.style()) +
              render_fields(api::to_value(answer),
                            {{"Session ID", "sessionId", MemberRule::text_if_given},
                             {"Visit ID", "visitId", MemberRule::text_if_given},
                             {"Cache", "cache", MemberRule::text_if_given}},
                            out.style()));
  });
}

// Every reader failure goes through here, so each message names the file.
CliError invalid_batch(const std::string& path, const api::JsonError& error) {
  return CliError::other(fmt::format("Invalid JSON in {}: {}", path, error.to_string()));
}

// As read_batch_file, except that running out of memory throws std::bad_alloc or
// std::length_error.
Result<BatchFile, CliError> read_batch_items(const std::string& path) {
  auto text = read_text_file(path);
  // A failure to read the text is returned unchanged, before any parsing.
  if (!text) return std::move(text).error();
  // The body is about as long as the file; pages reserved but never written cost nothing.
  BatchFile file{api::BatchBody(text->size() + text->size() / 4), {}};
  // seen keeps each unknown name recorded once: the callback runs while an item is still being
  // read, before add, so file.body.items() is that item's 0-based index; an unknown foo in items 2
  // and 5 gives the single entry {foo, 2}.
  std::unordered_set<std::string> seen;
  api::JsonReader reader(*text);
  reader.on_unknown_member([&](std::string_view record, std::string_view member) {
    std::string name(member);
    // Members of the payload record get the "payload." prefix, so an unknown name at item level
    // and the same name inside the payload stay distinct.
    if (record == api::RecordSchema<api::EventPayload>::name) name.insert(0, "payload.");
    if (seen.insert(name).second) file.unknown.push_back({std::move(name), file.body.items()});
  });
  // The text must open with an array; any other start ends the read with the reader's message.
  if (auto opened = reader.begin_array(); !opened) return invalid_batch(path, opened.error());
  for (;;) {
    // has_next can itself fail on malformed text between items; false means the array closed.
    auto more = reader.has_next();
    if (!more) return invalid_batch(path, more.error());
    if (!*more) break;
    auto item = reader.read<api::SendPayload>();
    if (!item) return invalid_batch(path, item.error());
    file.body.add(*item);
  }
  // finish is checked too, so a failure it reports after the array closes still rejects the whole
  // file.
  if (auto end = reader.finish(); !end) return invalid_batch(path, end.error());
  return file;
}

Result<void, CliError> run_batch(const cmd::Batch& batch, Context& ctx) {
  auto file = read_batch_file(batch.file);
  if (!file) return std::move(file).error();
  for (const auto& unknown : file->unknown) {
    ctx.out.print_warning("unknown member '{}' in item {} (and every later one) is not sent",
                          {unknown.name, std::to_string(unknown.item)});
  }

  // The body is moved into the request; file is not used for it afterwards.
  auto answer = ctx.send(api::send_batch(std::move(file->body)));
  if (!answer) return std::move(answer).error();
  // An answer without an errors count counts as success; only a count above 0 marks failure.
  const bool failed = answer->errors && *answer->errors > 0;
  if (ctx.json()) {
    // With --json only the record is printed, with no success or error line.
    ctx.print_record(*answer);
  } else {
    if (failed) {
      ctx.out.print_error("Batch sent with {} error(s)", {std::to_string(*answer->errors)});
    } else {
      ctx.out.print_success("Batch sent");
    }
    ctx.out.print_heading("Response");
    // Each Response field is printed only when the server sent it.
    if (answer->size) ctx.out.print_field("Size", std::to_string(*answer->size));
    if (answer->processed) ctx.out.print_field("Processed", std::to_string(*answer->processed));
    if (answer->errors) ctx.out.print_field("Errors", std::to_string(*answer->errors));
    // details are shown only for a failed batch, rendered by render_json_lines.
    if (failed && answer->details) ctx.out.print(render_json_lines(*answer->details));
  }
  // Printed in full either way; the status alone tells a script that items were lost.
  if (failed) return CliError::reported();
  return {};
}

}  // namespace

Result<BatchFile, CliError> read_batch_file(const std::string& path) {
  // read_batch_items may throw while sizing its buffers; both exceptions below become the same
  // "Cannot read" error with the system's text for ENOMEM as the reason, and any other exception
  // passes through.
  const auto out_of_memory = [&] {
    return CliError::other(fmt::format("Cannot read {}: {}", path, std::strerror(ENOMEM)));
  };
  try {
    return read_batch_items(path);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::length_error&) {
    return out_of_memory();
  }
}

const Unit<cmd::Track>& describe(tag<cmd::Track>) {
  static const Sub<cmd::Track> track = [] {
    Sub<cmd::Track> declared(command_name(tag<cmd::Track>{}), run_track);
    // own_website binds -w to Track::website; track needs a website through k_needs_website, while
    // batch needs only the client.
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
    Sub<cmd::Batch> declared(command_name(tag<cmd::Batch>{}), run_batch);
    declared.about("Send batch tracking events from a file")
        .after_help(k_batch_examples)
        .needs(k_needs_client)
        .arg(opt("file", &cmd::Batch::file).required().help("JSON file with array of events"));
    return declared;
  }();
  return batch;
}

}  // namespace vaxtel::cli
