#pragma once
// dashboard, today and health: quick looks at one server, without arguments of their own.
// Their records and declarations.

#include <string_view>

#include "cli/group.hpp"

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

// The last 24 hours of the website: its counters, the visitors active now and the pages
// viewed most. The three requests run at the same time and are all waited for; then the
// first failure in the order counters, active visitors, pages is returned and nothing is
// printed. Otherwise prints the counters and at most ten pages (human mode, standard
// error), or one object with "active", "stats" and every page under "topPages" (JSON
// mode, standard output).
const Unit<cmd::Dashboard>& describe(tag<cmd::Dashboard>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Dashboard>) { return "dashboard"; }

// The counters and the active visitors of the website since midnight UTC, asked for
// together; fails and prints as the dashboard does, without the pages.
const Unit<cmd::Today>& describe(tag<cmd::Today>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Today>) { return "today"; }

// Asks the server whether it is healthy (the request carries no credential, but one must
// still be configured). A request that fails is returned with nothing printed. A healthy
// answer prints a green line, or {"ok": true} in JSON mode, and succeeds. An unhealthy one
// prints a red line, or {"ok": false} in JSON mode, and fails with Reported: the run ends
// with status 1 without a second message.
const Unit<cmd::Health>& describe(tag<cmd::Health>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Health>) { return "health"; }

}  // namespace vaxtel::cli
