// The command context's checked accessors, the time range and the whole-answer view.
#include "cli/context.hpp"

namespace vaxtel::cli {

const api::ApiClient& Context::client() const {
  if (!client_if_resolved) result_misuse("a command asked for a client its declaration did not require");
  return *client_if_resolved;
}

const std::string& Context::website() const {
  if (!website_if_resolved) result_misuse("a command asked for a website id its declaration did not require");
  return *website_if_resolved;
}

Result<api::TimeRange, CliError> Context::range(const std::optional<std::string>& start,
                                                const std::optional<std::string>& end,
                                                const std::optional<std::string>& period) const {
  auto range = resolve_time_range(start, end, period, now);
  if (!range) return CliError::other(std::move(range).error());
  return std::move(*range);
}

Result<void, CliError> Context::show(std::string_view heading, Result<nlohmann::json, CliError> answer) const {
  if (!answer) return std::move(answer).error();
  if (json()) {
    out.print_json(*answer);
    return {};
  }
  out.print(render_heading(heading, out.style()) + render_value(*answer, out.style()));
  return {};
}

}  // namespace vaxtel::cli
