#pragma once
// Test helpers for commands run in-process through their declarations: their outcome as
// one comparable text, an Output on string streams, and a run with a ready context (what
// the dispatcher would have resolved).

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "api/client.hpp"
#include "api/result.hpp"
#include "cli/context.hpp"
#include "cli/group.hpp"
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

// What the dispatcher would have resolved, and the surroundings of one run.
struct Setting {
  std::optional<api::ApiClient> client;
  std::optional<std::string> website;
  Clock now = system_now;
  std::string stdin_text;
  Config* config = nullptr;  // a fresh empty one when null
  std::filesystem::path config_file;
  bool stdout_is_terminal = false;
};

// Runs the top-level record `record` (a group's variant or a command's record) through its
// declaration, printing through `out`. The declaration comes from the group's own header,
// which the test includes; the whole definition table is not needed.
template <class Record>
Result<void, CliError> run_command(const Record& record, Output& out, Setting setting = {}) {
  std::istringstream in(setting.stdin_text);
  Config empty;
  Context context{.out = out,
                  .in = in,
                  .config = setting.config ? *setting.config : empty,
                  .config_file = setting.config_file,
                  .now = setting.now,
                  .stdout_is_terminal = setting.stdout_is_terminal,
                  .client_if_resolved = std::move(setting.client),
                  .website_if_resolved = std::move(setting.website)};
  return describe(tag<Record>{}).run(record, context);
}

}  // namespace vaxtel::cli::testing
