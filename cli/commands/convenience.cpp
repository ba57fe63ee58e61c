// dashboard, today and health.
#include "cli/commands/convenience.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/admin.hpp"
#include "api/stats.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Caps only the human table of top pages; JSON mode still prints every page the server returned.
constexpr std::size_t k_top_pages_shown = 10;

// Turns two epoch-millisecond numbers into the decimal text a TimeRange holds, so 1700000000000
// and 1700086400000 become "1700000000000" and "1700086400000".
api::TimeRange millis_range(std::int64_t start, std::int64_t end) {
  return {std::to_string(start), std::to_string(end)};
}

// Milliseconds since the system clock's epoch; duration_cast truncates any finer part toward zero.
std::int64_t epoch_millis(std::chrono::system_clock::time_point instant) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
}

// The six counter lines both overviews print; the comparison is left out on purpose.
std::string render_counters(const api::WebsiteStats& stats, const api::ActiveVisitors& active, const Style& style) {
  std::string text;
  text += render_field("Active Now", std::to_string(active.visitors), style);
  text += render_field("Pageviews", std::to_string(stats.pageviews), style);
  text += render_field("Visitors", std::to_string(stats.visitors), style);
  text += render_field("Visits", std::to_string(stats.visits), style);
  text += render_field("Bounces", std::to_string(stats.bounces), style);
  text += render_field("Total Time", std::to_string(stats.totaltime), style);
  return text;
}

Result<void, CliError> run_dashboard(const cmd::Dashboard&, Context& ctx) {
  // Both the counters and the page metrics use this one window, so their numbers cover the same 24
  // hours; active visitors take no range.
  const auto [start, end] = last_24h_range(ctx.now);
  const api::TimeRange range = millis_range(start, end);
  // All three requests are sent together and all are waited for before any result is looked at, so
  // a failing first request does not stop the others from being sent.
  auto [stats, active, pages] =
      ctx.send_all(api::website_stats(ctx.website(), {.range = range}), api::active_visitors(ctx.website()),
                   api::metrics(ctx.website(), {.range = range, .type = "path"}));
  // Checked in a fixed order, so when several fail only the counters' error is returned, and
  // nothing has been printed yet.
  if (!stats) return std::move(stats).error();
  if (!active) return std::move(active).error();
  if (!pages) return std::move(pages).error();

  if (ctx.json()) {
    ctx.out.print_json(
        {{"stats", api::to_value(*stats)}, {"active", api::to_value(*active)}, {"topPages", api::to_value(*pages)}});
    return {};
  }
  const Style& style = ctx.out.style();
  std::string text = render_heading("Dashboard (last 24h)", style);
  text += render_counters(*stats, *active, style);
  text += '\n';
  text += render_heading("Top Pages", style);
  std::vector<TableRow> rows;
  // Stops at the smaller of the answer's size and the cap, in the order the server gave: 3 pages
  // give 3 rows, 25 pages give 10.
  for (std::size_t i = 0; i < pages->size() && i < k_top_pages_shown; ++i) {
    // `x` fills the URL column and the numeric `y` becomes the Views text.
    rows.push_back({(*pages)[i].x, std::to_string((*pages)[i].y)});
  }
  text += render_table({"URL", "Views"}, rows, style);
  ctx.out.print(text);
  return {};
}

Result<void, CliError> run_today(const cmd::Today&, Context& ctx) {
  // The range starts where "today" resolves against the context's clock; a failure to resolve
  // carries only a message, so it is wrapped as Other.
  auto start = parse_date_millis("today", ctx.now);
  if (!start) return CliError::other(std::move(start).error());
  // The end is the clock read once more, at this moment, so the range runs from the resolved start
  // up to now.
  const api::TimeRange range = millis_range(*start, epoch_millis(ctx.now()));
  auto [stats, active] =
      ctx.send_all(api::website_stats(ctx.website(), {.range = range}), api::active_visitors(ctx.website()));
  if (!stats) return std::move(stats).error();
  if (!active) return std::move(active).error();

  if (ctx.json()) {
    ctx.out.print_json({{"stats", api::to_value(*stats)}, {"active", api::to_value(*active)}});
    return {};
  }
  // The same counter lines as the dashboard, under a "Today" heading and without the page table.
  ctx.out.print(render_heading("Today", ctx.out.style()) + render_counters(*stats, *active, ctx.out.style()));
  return {};
}

Result<void, CliError> run_health(const cmd::Health&, Context& ctx) {
  auto answer = ctx.send(api::heartbeat());
  if (!answer) return std::move(answer).error();
  // In JSON mode the answer is printed as a record whether or not it reports healthy; the exit
  // status below still differs.
  if (ctx.json()) {
    ctx.print_record(*answer);
  } else if (answer->ok) {
    ctx.out.print_success("Vaxtel instance is healthy.");
  } else {
    ctx.out.print_error("Vaxtel instance returned unhealthy status.");
  }
  // A script checking the exit status must see an unhealthy server as a failure; the
  // answer is already printed, so nothing more is said.
  if (!answer->ok) return CliError::reported();
  return {};
}

}  // namespace

const Unit<cmd::Dashboard>& describe(tag<cmd::Dashboard>) {
  // Built once by the immediately invoked lambda on the first call; C++ makes that initialisation
  // thread-safe, and the returned reference stays valid for the rest of the program.
  static const Sub<cmd::Dashboard> dashboard = [] {
    Sub<cmd::Dashboard> declared(command_name(tag<cmd::Dashboard>{}), run_dashboard);
    declared.about("Quick dashboard overview for the default website").needs(k_needs_website);
    return declared;
  }();
  return dashboard;
}

const Unit<cmd::Today>& describe(tag<cmd::Today>) {
  static const Sub<cmd::Today> today = [] {
    Sub<cmd::Today> declared(command_name(tag<cmd::Today>{}), run_today);
    declared.about("Today's stats snapshot for the default website").needs(k_needs_website);
    return declared;
  }();
  return today;
}

const Unit<cmd::Health>& describe(tag<cmd::Health>) {
  static const Sub<cmd::Health> health = [] {
    Sub<cmd::Health> declared(command_name(tag<cmd::Health>{}), run_health);
    // Unlike dashboard and today, only a client is required, not a website, since the heartbeat
    // names no website.
    declared.about("Check if the Vaxtel instance is reachable").needs(k_needs_client);
    return declared;
  }();
  return health;
}

}  // namespace vaxtel::cli
