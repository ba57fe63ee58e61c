#pragma once
// track and batch: sending tracking events. Argument records and their declarations.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/tracking.hpp"
#include "cli/group.hpp"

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

// A member no record knows ("name" at item level, "payload.name" inside the payload) and
// the first item that has it, counted from 0.
struct UnknownMember {
  std::string name;
  std::size_t item;
  bool operator==(const UnknownMember&) const = default;
};

// A batch file read whole and valid: its items already written into the request body.
struct BatchFile {
  api::BatchBody body;
  std::vector<UnknownMember> unknown;  // each distinct one, in the order they first occur
};

// Reads the file at `path` strictly as a JSON array of tracking items, one item at a time
// into the request body, so that neither a tree of the file nor a list of its items is
// ever held. Fails with Other "Cannot read {path}: {reason}" (a file too large to hold
// included) or "Invalid JSON in {path}: {reader's message}".
Result<BatchFile, CliError> read_batch_file(const std::string& path);

// Sends the event `track` names for the website (its own -w wins over the global one) to
// the server without a credential, though one must be configured, and prints the answer:
// "Event sent" and its fields, or the answer as JSON. Fails with Other "Invalid JSON data:
// {reason}" when `data` is not JSON (nothing sent). Prints nothing on failure.
const Unit<cmd::Track>& describe(tag<cmd::Track>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Track>) { return "track"; }

// Reads the file `batch` names strictly as a JSON array of tracking items and sends them
// all in one request without a credential, though one must be configured; nothing is sent
// unless the whole file is valid. Members no record knows are left out, each named once
// in a warning on standard error before the request. Prints the server's summary ("Batch
// sent", the Response fields) or, with --json, the answer as JSON. Fails with Other
// "Cannot read {file}: {reason}" or "Invalid JSON in {file}: {reason}", with the request's
// error, or, when the answer counts errors above 0, with Reported after printing that
// answer (a red "Batch sent with {n} error(s)" and its details in human mode).
const Unit<cmd::Batch>& describe(tag<cmd::Batch>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Batch>) { return "batch"; }

}  // namespace vaxtel::cli
