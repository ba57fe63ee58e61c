#pragma once
// Test helpers for commands run in-process: their outcome as one comparable text, and an
// Output on string streams with colour off.

#include <sstream>
#include <string>

#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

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

// Both streams of a command run, captured; colour off.
struct CapturedOutput {
  std::ostringstream out;
  std::ostringstream err;
  Output output{out, err, Style(Colour::Off)};

  void clear() {
    out.str("");
    err.str("");
  }
};

}  // namespace vaxtel::cli::testing
