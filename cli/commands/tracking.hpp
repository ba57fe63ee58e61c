#pragma once
// track and batch: sending tracking events. Argument records, definitions, reading, and
// the track command itself.

#include <optional>
#include <string>
#include <string_view>

#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "api/client.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli::cmd {

// `website` and `url` are track's own options (website override, page URL), separate
// from the global options of the same names in both directions. `data` is unchecked text.
struct Track {
  std::string event_name;
  std::optional<std::string> website;
  std::optional<std::string> url;
  std::optional<std::string> data;
  std::optional<std::string> hostname;
  bool operator==(const Track&) const = default;
};

// The batch file's path as typed.
struct Batch {
  std::string file;
  bool operator==(const Batch&) const = default;
};

}  // namespace vaxtel::cli::cmd

namespace vaxtel::cli {

// Add the arguments of `track` and of `batch` to the commands given; cannot fail.
argparse::Command build_track_command(argparse::Command track);
argparse::Command build_batch_command(argparse::Command batch);

// Read the matches of `track` and of `batch`; fail with a missing-argument error when
// they disagree with the definition.
Result<cmd::Track, argparse::ReadError> parse_track_command(argparse::Matches& matches);
Result<cmd::Batch, argparse::ReadError> parse_batch_command(argparse::Matches& matches);

// Sends the event `track` names for `website_id` to the server of `client` (without its
// credential) and prints the answer: "Event sent" and its fields, or the answer as JSON.
// Fails with Other "Invalid JSON data: {reason}" when `track.data` is not JSON (nothing
// sent), or with Api when the send fails. Prints nothing on failure.
Result<void, CliError> run_track_command(const cmd::Track& track, const api::ApiClient& client,
                                         std::string_view website_id, OutputMode mode, Output& out);

}  // namespace vaxtel::cli
