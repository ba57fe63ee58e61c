// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
#include "cli/commands/stats.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/commands/common_args.hpp"
#include "cli/query_pairs.hpp"
#include "api/stats.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;
using argparse::ValueKind;

namespace {

constexpr const char* k_summary_examples =
    "Examples:\n"
    "  vaxtel stats summary\n"
    "  vaxtel stats summary --period 7d\n"
    "  vaxtel stats summary -s 2024-01-01 -e 2024-01-31\n";

// The nineteen types the server knows, with the aliases the stats command maps.
constexpr const char* k_type_list =
    "path, entry, exit, referrer, domain, title, query, event, tag, hostname, browser, os, device, screen, "
    "language, country, region, city, channel (aliases: url/pages\xE2\x86\x92path, host\xE2\x86\x92hostname)";

// Shares the id `url` with the global option, which it shadows at its level.
Arg page_url_arg(std::string help = {}) { return Arg::option("url").help(std::move(help)); }

}  // namespace

Command build_stats_commands(Command stats) {
  stats
      .subcommand(Command("summary")
                      .about("Aggregated website statistics")
                      .after_help(k_summary_examples)
                      .arg(start_arg("Start date/time or relative (e.g. 7d, today)"))
                      .arg(end_arg("End date/time"))
                      .arg(period_arg("Period shorthand (7d, 30d, 90d, 1y)"))
                      .arg(Arg::flag("compare").help("Compare with previous period"))
                      .arg(page_url_arg("URL filter"))
                      .arg(Arg::option("referrer").help("Referrer filter"))
                      .arg(Arg::option("os").help("OS filter"))
                      .arg(Arg::option("browser").help("Browser filter"))
                      .arg(Arg::option("country").help("Country filter"))
                      .arg(Arg::option("region").help("Region filter"))
                      .arg(Arg::option("city").help("City filter"))
                      .arg(Arg::option("title").help("Title filter")))
      .subcommand(Command("active").about("Currently active visitors"))
      .subcommand(Command("pageviews")
                      .about("Pageview statistics over time")
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(period_arg())
                      .arg(Arg::option("unit").default_value("day").help("Time unit (hour, day, week, month, year)"))
                      .arg(Arg::option("tz").help("Timezone"))
                      .arg(page_url_arg())
                      .arg(Arg::option("referrer")))
      .subcommand(Command("metrics")
                      .about("Metric totals (by URL, referrer, browser, OS, etc.)")
                      .arg(Arg::option("metric_type")
                               .short_name('t')
                               .long_name("type")
                               .required()
                               .help(std::string("Metric type: ") + k_type_list))
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(period_arg())
                      .arg(page_url_arg())
                      .arg(Arg::option("referrer"))
                      .arg(Arg::option("country"))
                      .arg(Arg::option("limit", ValueKind::i64)))
      .subcommand(Command("breakdown")
                      .about("Breakdown by dimension")
                      .arg(Arg::option("breakdown_type")
                               .short_name('t')
                               .long_name("type")
                               .required()
                               .help(std::string("Breakdown type: ") + k_type_list))
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(period_arg())
                      .arg(Arg::option("limit", ValueKind::i64)))
      .subcommand(Command("values")
                      .about("Get values for a specific metric type")
                      .arg(Arg::option("metric_type").short_name('t').long_name("type").required().help("Metric type"))
                      .arg(start_arg())
                      .arg(end_arg()))
      .subcommand(Command("range").about("Date range of available data for this website"))
      .subcommand(Command("realtime").about("Realtime visitor data"));
  return stats;
}

Result<StatsCommand, ReadError> parse_stats_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  const std::string& name = sub->name;
  if (name == "summary") {
    StatsSummary summary;
    summary.start = m.take_text("start");
    summary.end = m.take_text("end");
    summary.period = m.take_text("period");
    auto compare = argparse::require_flag(m, "compare");
    if (!compare) return compare.error();
    summary.compare = *compare;
    summary.url = m.take_text("url");
    summary.referrer = m.take_text("referrer");
    summary.os = m.take_text("os");
    summary.browser = m.take_text("browser");
    summary.country = m.take_text("country");
    summary.region = m.take_text("region");
    summary.city = m.take_text("city");
    summary.title = m.take_text("title");
    return StatsCommand{std::move(summary)};
  }
  if (name == "active") return StatsCommand{StatsActive{}};
  if (name == "pageviews") {
    StatsPageviews pageviews;
    pageviews.start = m.take_text("start");
    pageviews.end = m.take_text("end");
    pageviews.period = m.take_text("period");
    auto unit = argparse::require_text(m, "unit");
    if (!unit) return unit.error();
    pageviews.unit = std::move(*unit);
    pageviews.tz = m.take_text("tz");
    pageviews.url = m.take_text("url");
    pageviews.referrer = m.take_text("referrer");
    return StatsCommand{std::move(pageviews)};
  }
  if (name == "metrics") {
    auto metric_type = argparse::require_text(m, "metric_type");
    if (!metric_type) return metric_type.error();
    StatsMetrics metrics;
    metrics.metric_type = std::move(*metric_type);
    metrics.start = m.take_text("start");
    metrics.end = m.take_text("end");
    metrics.period = m.take_text("period");
    metrics.url = m.take_text("url");
    metrics.referrer = m.take_text("referrer");
    metrics.country = m.take_text("country");
    metrics.limit = m.take_i64("limit");
    return StatsCommand{std::move(metrics)};
  }
  if (name == "breakdown") {
    auto breakdown_type = argparse::require_text(m, "breakdown_type");
    if (!breakdown_type) return breakdown_type.error();
    StatsBreakdown breakdown;
    breakdown.breakdown_type = std::move(*breakdown_type);
    breakdown.start = m.take_text("start");
    breakdown.end = m.take_text("end");
    breakdown.period = m.take_text("period");
    breakdown.limit = m.take_i64("limit");
    return StatsCommand{std::move(breakdown)};
  }
  if (name == "values") {
    auto metric_type = argparse::require_text(m, "metric_type");
    if (!metric_type) return metric_type.error();
    return StatsCommand{StatsValues{std::move(*metric_type), m.take_text("start"), m.take_text("end")}};
  }
  if (name == "range") return StatsCommand{StatsRange{}};
  if (name == "realtime") return StatsCommand{StatsRealtime{}};
  return argparse::invalid_subcommand_error(name);
}

std::string normalize_metric_type(std::string_view metric_type) {
  if (metric_type == "url" || metric_type == "page" || metric_type == "pages") return "path";
  if (metric_type == "host") return "hostname";
  if (metric_type == "referer") return "referrer";
  return std::string(metric_type);
}

std::optional<StatChange> stat_change(std::int64_t value, std::optional<std::int64_t> previous) {
  if (!previous || *previous == 0) return std::nullopt;
  // Counters far apart (or of opposite signs) differ by more than 64 bits hold.
  const __int128 difference = static_cast<__int128>(value) - static_cast<__int128>(*previous);
  if (difference == 0) return StatChange{"0%", ChangeDirection::Flat};
  const double percent = static_cast<double>(difference) / static_cast<double>(*previous) * 100.0;
  // fmt rounds an exact half to even and keeps the sign of a negative that rounds to 0.
  if (difference > 0) return StatChange{fmt::format("+{:.0f}%", percent), ChangeDirection::Up};
  return StatChange{fmt::format("{:.0f}%", percent), ChangeDirection::Down};
}

std::string render_stat_with_change(std::string_view label, std::int64_t value, std::optional<std::int64_t> previous,
                                    const Style& style) {
  std::string line = "  ";
  line += style.bold(sanitize_for_terminal(label, Keep::LineFeedsAndTabs));
  line += ": ";
  line += std::to_string(value);
  if (const auto change = stat_change(value, previous)) {
    switch (change->direction) {
      case ChangeDirection::Up:
        line += " (" + style.green(change->text) + ") ";
        break;
      case ChangeDirection::Down:
        line += " (" + style.red(change->text) + ") ";
        break;
      case ChangeDirection::Flat:
        line += " (" + change->text + ") ";
        break;
    }
  }
  line += '\n';
  return line;
}

namespace {

using nlohmann::json;

// Runs one subcommand; each overload resolves, sends and prints.
class StatsRunner {
 public:
  StatsRunner(const api::ApiClient& client, std::string_view website_id, OutputMode mode, Output& out,
              const Clock& now)
      : m_client(client), m_website_id(website_id), m_mode(mode), m_out(out), m_now(now) {}

  Result<void, CliError> operator()(const StatsSummary& args) {
    auto range = range_pairs(args.start, args.end, args.period, m_now);
    if (!range) return std::move(range).error();
    auto pairs = std::move(*range);
    if (args.compare) pairs.emplace_back("compare", "prev");
    add_if_given(pairs, "url", args.url);
    add_if_given(pairs, "referrer", args.referrer);
    add_if_given(pairs, "os", args.os);
    add_if_given(pairs, "browser", args.browser);
    add_if_given(pairs, "country", args.country);
    add_if_given(pairs, "region", args.region);
    add_if_given(pairs, "city", args.city);
    add_if_given(pairs, "title", args.title);
    auto stats = api::get_website_stats(m_client, m_website_id, pairs);
    if (!stats) return CliError(std::move(stats).error());
    if (json_mode()) {
      m_out.print_json_text(api::website_stats_json(*stats));
      return {};
    }
    // The lines follow the answer: a comparison the server sends is shown even unasked.
    const auto& previous = stats->comparison;
    auto before = [&](std::int64_t api::StatsComparison::*counter) -> std::optional<std::int64_t> {
      if (!previous) return std::nullopt;
      return (*previous).*counter;
    };
    const Style& style = m_out.style();
    std::string text = render_heading("Summary", style);
    text += render_stat_with_change("Pageviews", stats->pageviews, before(&api::StatsComparison::pageviews), style);
    text += render_stat_with_change("Visitors", stats->visitors, before(&api::StatsComparison::visitors), style);
    text += render_stat_with_change("Visits", stats->visits, before(&api::StatsComparison::visits), style);
    text += render_stat_with_change("Bounces", stats->bounces, before(&api::StatsComparison::bounces), style);
    text += render_stat_with_change("Total Time", stats->totaltime, before(&api::StatsComparison::totaltime), style);
    m_out.print(text);
    return {};
  }

  Result<void, CliError> operator()(const StatsActive&) {
    auto active = api::get_active_visitors(m_client, m_website_id);
    if (!active) return CliError(std::move(active).error());
    if (json_mode()) {
      m_out.print_json_text(api::active_visitors_json(*active));
      return {};
    }
    m_out.print(render_heading("Active Visitors", m_out.style()) +
                render_field("Count", std::to_string(active->visitors), m_out.style()));
    return {};
  }

  Result<void, CliError> operator()(const StatsPageviews& args) {
    auto range = range_pairs(args.start, args.end, args.period, m_now);
    if (!range) return std::move(range).error();
    auto pairs = std::move(*range);
    pairs.emplace_back("unit", args.unit);
    add_if_given(pairs, "timezone", args.tz);
    add_if_given(pairs, "url", args.url);
    add_if_given(pairs, "referrer", args.referrer);
    auto pageviews = api::get_pageviews(m_client, m_website_id, pairs);
    if (!pageviews) return CliError(std::move(pageviews).error());
    if (json_mode()) {
      m_out.print_json_text(api::pageviews_response_json(*pageviews));
      return {};
    }
    // Points are paired by position; the longer list's surplus has no partner to show.
    const std::size_t count = std::min(pageviews->pageviews.size(), pageviews->sessions.size());
    std::vector<TableRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      rows.push_back({pageviews->pageviews[i].x, std::to_string(pageviews->pageviews[i].y),
                      std::to_string(pageviews->sessions[i].y)});
    }
    print_with_heading("Pageviews", render_table({"Date", "Pageviews", "Sessions"}, rows, m_out.style()));
    return {};
  }

  Result<void, CliError> operator()(const StatsMetrics& args) {
    auto range = range_pairs(args.start, args.end, args.period, m_now);
    if (!range) return std::move(range).error();
    auto pairs = std::move(*range);
    pairs.emplace_back("type", normalize_metric_type(args.metric_type));
    add_if_given(pairs, "url", args.url);
    add_if_given(pairs, "referrer", args.referrer);
    add_if_given(pairs, "country", args.country);
    add_if_given(pairs, "limit", args.limit);
    auto metrics = api::get_metrics(m_client, m_website_id, pairs);
    if (!metrics) return CliError(std::move(metrics).error());
    if (json_mode()) {
      m_out.print_json_text(api::metrics_json(*metrics));
      return {};
    }
    std::vector<TableRow> rows;
    rows.reserve(metrics->size());
    for (const auto& metric : *metrics) rows.push_back({metric.x, std::to_string(metric.y)});
    print_with_heading(fmt::format("Metrics ({})", args.metric_type),
                       render_table({args.metric_type, "Count"}, rows, m_out.style()));
    return {};
  }

  Result<void, CliError> operator()(const StatsBreakdown& args) {
    auto range = range_pairs(args.start, args.end, args.period, m_now);
    if (!range) return std::move(range).error();
    auto pairs = std::move(*range);
    pairs.emplace_back("type", normalize_metric_type(args.breakdown_type));
    add_if_given(pairs, "limit", args.limit);
    auto answer = api::get_metrics_expanded(m_client, m_website_id, pairs);
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) {
      m_out.print_json(*answer);
      return {};
    }
    const std::string heading = fmt::format("Breakdown ({})", args.breakdown_type);
    if (!answer->is_array()) {
      print_with_heading(heading, render_object_fields(*answer, m_out.style()));
      return {};
    }
    std::vector<TableRow> rows;
    rows.reserve(answer->size());
    for (const auto& element : *answer) {
      rows.push_back({json_field_text(element, "name"), json_field_text(element, "visitors"),
                      json_field_text(element, "visits"), json_field_text(element, "pageviews"),
                      json_field_text(element, "bounces")});
    }
    print_with_heading(heading, render_table({args.breakdown_type, "Visitors", "Visits", "Pageviews", "Bounces"},
                                             rows, m_out.style()));
    return {};
  }

  Result<void, CliError> operator()(const StatsValues& args) {
    auto range = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!range) return std::move(range).error();
    auto pairs = std::move(*range);
    pairs.emplace_back("type", normalize_metric_type(args.metric_type));
    auto answer = api::get_values(m_client, m_website_id, pairs);
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) {
      m_out.print_json(*answer);
      return {};
    }
    const std::string heading = fmt::format("Values ({})", args.metric_type);
    if (!answer->is_array()) {
      print_with_heading(heading, render_object_fields(*answer, m_out.style()));
      return {};
    }
    std::vector<TableRow> rows;
    rows.reserve(answer->size());
    for (const auto& element : *answer) rows.push_back({value_cell(element)});
    print_with_heading(heading, render_table({"Value"}, rows, m_out.style()));
    return {};
  }

  Result<void, CliError> operator()(const StatsRange&) {
    return print_untyped("Date Range", api::get_date_range(m_client, m_website_id));
  }

  Result<void, CliError> operator()(const StatsRealtime&) {
    return print_untyped("Realtime", api::get_realtime(m_client, m_website_id));
  }

 private:
  bool json_mode() const { return m_mode == OutputMode::Json; }

  // A heading and its body as one write, so nothing comes between them.
  void print_with_heading(std::string_view heading, const std::string& body) {
    m_out.print(render_heading(heading, m_out.style()) + body);
  }

  Result<void, CliError> print_untyped(std::string_view heading, api::ApiResult<json> answer) {
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) {
      m_out.print_json(*answer);
      return {};
    }
    print_with_heading(heading, render_object_fields(*answer, m_out.style()));
    return {};
  }

  // A value's cell: its "value" member when that is text, a bare text itself, else "-".
  static std::string value_cell(const json& element) {
    if (element.is_object()) {
      const auto member = element.find("value");
      if (member != element.end() && member->is_string()) return member->get<std::string>();
    }
    if (element.is_string()) return element.get<std::string>();
    return "-";
  }

  const api::ApiClient& m_client;
  std::string_view m_website_id;
  OutputMode m_mode;
  Output& m_out;
  const Clock& m_now;
};

}  // namespace

Result<void, CliError> run_stats_command(const api::ApiClient& client, const StatsCommand& command,
                                         std::string_view website_id, OutputMode mode, Output& out,
                                         const Clock& now) {
  return std::visit(StatsRunner(client, website_id, mode, out, now), command);
}

}  // namespace vaxtel::cli
