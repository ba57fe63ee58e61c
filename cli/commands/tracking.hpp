#pragma once
// track and batch: sending tracking events. Argument records and their declarations.

#include <optional>
#include <string>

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

// Sends the event `track` names for the website (its own -w wins over the global one) to
// the server without a credential, though one must be configured, and prints the answer:
// "Event sent" and its fields, or the answer as JSON. Fails with Other "Invalid JSON data:
// {reason}" when `data` is not JSON (nothing sent). Prints nothing on failure.
const Unit<cmd::Track>& describe(tag<cmd::Track>);

const Unit<cmd::Batch>& describe(tag<cmd::Batch>);

}  // namespace vaxtel::cli
