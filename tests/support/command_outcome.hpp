#pragma once
// Test helpers for commands run in-process: their outcome as one comparable text, and an
// Output on string streams.

#include <optional>
#include <sstream>
#include <string>

#include "api/result.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli::testing {

// "ok"; the variant's name for the fixed-text errors ("NoUrl", "NotAuthenticated",
// "NoWebsite", "Reported"); else the variant's name, ": " and the user's text, e.g.
// "Api: Not authenticated" or "Other: --new is required".
inline std::string outcome(const Result<void, CliError>& result) {
  if (result) return "ok";
  const CliError& error = result.error();
  if (error.is<CliError::NoUrl>()) return "NoUrl";
  if (error.is<CliError::NotAuthenticated>()) return "NotAuthenticated";
  if (error.is<CliError::NoWebsite>()) return "NoWebsite";
  if (error.is<CliError::Reported>()) return "Reported";
  const std::string kind = error.is<CliError::Api>() ? "Api" : error.is<CliError::Config>() ? "Config" : "Other";
  return kind + ": " + cli_error_to_string(error);
}

// Both streams of a command run, captured.
struct CapturedOutput {
  std::ostringstream out;
  std::ostringstream err;
  std::optional<Output> current;

  // An Output on the two streams in `mode`, colour as given (off by default).
  Output& output(OutputMode mode = OutputMode::Human, Colour colour = Colour::Off) {
    current.emplace(out, err, Style(colour), mode);
    return *current;
  }

  void clear() {
    out.str("");
    err.str("");
  }
};

}  // namespace vaxtel::cli::testing
