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

namespace vaxtel::cli {

namespace {

constexpr std::size_t k_top_pages_shown = 10;

api::QueryPairs summary_pairs(std::int64_t start, std::int64_t end) {
  return {{"startAt", std::to_string(start)}, {"endAt", std::to_string(end)}};
}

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

}  // namespace

Result<void, CliError> run_dashboard_command(const api::ApiClient& client, const std::string& website_id,
                                             OutputMode mode, Output& out, const Clock& now) {
  const auto [start, end] = last_24h_range(now);
  const api::QueryPairs summary = summary_pairs(start, end);
  api::QueryPairs top_pages = summary;
  top_pages.emplace_back("type", "path");

  std::vector<api::PreparedRequest> batch;
  batch.push_back(api::prepare_get_website_stats(client, website_id, summary));
  batch.push_back(api::prepare_get_active_visitors(client, website_id));
  batch.push_back(api::prepare_get_metrics(client, website_id, top_pages));
  auto answers = api::send_all(client, std::move(batch));
  auto stats = api::handle_response<api::WebsiteStats>(std::move(answers[0]));
  auto active = api::handle_response<api::ActiveVisitors>(std::move(answers[1]));
  auto pages = api::handle_response<std::vector<api::Metric>>(std::move(answers[2]));
  if (!stats) return CliError(std::move(stats).error());
  if (!active) return CliError(std::move(active).error());
  if (!pages) return CliError(std::move(pages).error());

  if (mode == OutputMode::Json) {
    out.print_json({{"stats", api::website_stats_to_value(*stats)},
                    {"active", api::active_visitors_to_value(*active)},
                    {"topPages", api::metrics_to_value(*pages)}});
    return {};
  }
  const Style& style = out.style();
  std::string text = render_heading("Dashboard (last 24h)", style);
  text += render_counters(*stats, *active, style);
  text += '\n';
  text += render_heading("Top Pages", style);
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < pages->size() && i < k_top_pages_shown; ++i) {
    rows.push_back({(*pages)[i].x, std::to_string((*pages)[i].y)});
  }
  text += render_table({"URL", "Views"}, rows, style);
  out.print(text);
  return {};
}

Result<void, CliError> run_today_command(const api::ApiClient& client, const std::string& website_id,
                                         OutputMode mode, Output& out, const Clock& now) {
  auto start = to_cli_result(parse_date_millis("today", now));
  if (!start) return std::move(start).error();
  const std::int64_t end = epoch_millis(now());
  const api::QueryPairs summary = summary_pairs(*start, end);

  std::vector<api::PreparedRequest> batch;
  batch.push_back(api::prepare_get_website_stats(client, website_id, summary));
  batch.push_back(api::prepare_get_active_visitors(client, website_id));
  auto answers = api::send_all(client, std::move(batch));
  auto stats = api::handle_response<api::WebsiteStats>(std::move(answers[0]));
  auto active = api::handle_response<api::ActiveVisitors>(std::move(answers[1]));
  if (!stats) return CliError(std::move(stats).error());
  if (!active) return CliError(std::move(active).error());

  if (mode == OutputMode::Json) {
    out.print_json(
        {{"stats", api::website_stats_to_value(*stats)}, {"active", api::active_visitors_to_value(*active)}});
    return {};
  }
  out.print(render_heading("Today", out.style()) + render_counters(*stats, *active, out.style()));
  return {};
}

Result<void, CliError> run_health_command(const api::ApiClient& client, OutputMode mode, Output& out) {
  auto answer = api::get_heartbeat(client);
  if (!answer) return CliError(std::move(answer).error());
  if (mode == OutputMode::Json) {
    out.print_json_text(api::heartbeat_response_json(*answer));
  } else if (answer->ok) {
    out.print_success("Vaxtel instance is healthy.");
  } else {
    out.print_error("Vaxtel instance returned unhealthy status.");
  }
  // A script checking the exit status must see an unhealthy server as a failure; the
  // answer is already printed, so nothing more is said.
  if (!answer->ok) return CliError::reported();
  return {};
}

}  // namespace vaxtel::cli
