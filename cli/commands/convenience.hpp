#pragma once
// dashboard, today and health: quick looks at one server, without arguments of their own.
// Their records, and the commands themselves.

#include <string>

#include "api/client.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "api/result.hpp"

namespace vaxtel::cli::cmd {

struct Dashboard {
  bool operator==(const Dashboard&) const = default;
};
struct Today {
  bool operator==(const Today&) const = default;
};
struct Health {
  bool operator==(const Health&) const = default;
};

}  // namespace vaxtel::cli::cmd

namespace vaxtel::cli {

// The last 24 hours (up to `now`) of website `website_id`: its counters, the visitors
// active now and the pages viewed most. The three requests run at the same time on
// `client`'s connection pool and are all waited for; then the first failure in the order
// counters, active visitors, pages is returned as Api and nothing is printed. Otherwise
// prints the counters and at most ten pages (human mode, standard error), or one object
// with "active", "stats" and every page under "topPages" (JSON mode, standard output).
Result<void, CliError> run_dashboard_command(const api::ApiClient& client, const std::string& website_id,
                                             OutputMode mode, Output& out, const Clock& now = system_now);

// The counters and the active visitors of website `website_id` since midnight UTC of
// `now`'s day, asked for together; fails and prints as run_dashboard_command does,
// without the pages.
Result<void, CliError> run_today_command(const api::ApiClient& client, const std::string& website_id,
                                         OutputMode mode, Output& out, const Clock& now = system_now);

// Asks the server whether it is healthy (the request carries no credential). A request
// that fails is returned as Api with nothing printed. A healthy answer prints a green
// line, or {"ok": true} in JSON mode, and succeeds. An unhealthy one prints a red line,
// or {"ok": false} in JSON mode, and fails with Reported: the run ends with status 1
// without a second message.
Result<void, CliError> run_health_command(const api::ApiClient& client, OutputMode mode, Output& out);

}  // namespace vaxtel::cli
