// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
#include "cli/commands/stats.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/stats.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Printed after the help of `stats` itself; the summary subcommand has its own list below.
constexpr const char* k_group_examples =
    "Examples:\n"
    "  vaxtel stats summary\n"
    "  vaxtel stats active\n"
    "  vaxtel stats metrics --type path\n"
    "  vaxtel stats breakdown --type browser\n";

// After-help of `stats summary`, showing the default, the period shorthand and an explicit -s/-e
// range.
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
template <class R>
Field<R> page_url_opt(std::optional<std::string> R::*member, std::string help = {}) {
  // Used by pageviews and metrics; the summary's url goes through filter() instead, since it lands
  // inside the filters record.
  return opt("url", member).help(std::move(help));
}

}  // namespace

// The run functions call this only for the request; headings and column labels keep the type as
// the user typed it.
std::string normalize_metric_type(std::string_view metric_type) {
  if (metric_type == "url" || metric_type == "page" || metric_type == "pages") return "path";
  if (metric_type == "host") return "hostname";
  if (metric_type == "referer") return "referrer";
  return std::string(metric_type);
}

// Worked numbers: value 120 and previous 100 give difference 20, percent 20.0 and "+20%" Up; value
// 95 gives -5, -5.0 and "-5%" Down; previous 0 returns no change, which also keeps the division
// below from dividing by zero.
std::optional<StatChange> stat_change(std::int64_t value, std::optional<std::int64_t> previous) {
  if (!previous || *previous == 0) return std::nullopt;
  // Counters far apart (or of opposite signs) differ by more than 64 bits hold.
  const __int128 difference = static_cast<__int128>(value) - static_cast<__int128>(*previous);
  // An exact tie is the only case that is Flat and uncoloured; a nonzero difference that rounds to
  // zero still counts as Up or Down.
  if (difference == 0) return StatChange{"0%", ChangeDirection::Flat};
  // Only the ratio goes through double: for value 1000001 and previous 1000000 the difference is
  // exactly 1, the percent 0.0001, and the text reads "+0%" Up.
  const double percent = static_cast<double>(difference) / static_cast<double>(*previous) * 100.0;
  // fmt rounds an exact half to even and keeps the sign of a negative that rounds to 0.
  if (difference > 0) return StatChange{fmt::format("+{:.0f}%", percent), ChangeDirection::Up};
  // The minus sign comes from fmt's formatting of the negative percent, so no prefix is added
  // here.
  return StatChange{fmt::format("{:.0f}%", percent), ChangeDirection::Down};
}

// Builds the line as one string so run_summary can append several and print them in one call; a
// missing or zero previous value leaves just label and number.
std::string render_stat_with_change(std::string_view label, std::int64_t value, std::optional<std::int64_t> previous,
                                    const Style& style) {
  std::string line = render_label(label, style);
  // The value is printed in plain decimal with no grouping, e.g. 1234567 as "1234567".
  line += std::to_string(value);
  if (const auto change = stat_change(value, previous)) {
    // Only the text inside the parentheses is coloured; the parentheses and the trailing space
    // stay plain, and a Flat change gets no colour at all.
    switch (change->direction) {
      case ChangeDirection::Up: line += " (" + style.green(change->text) + ") "; break;
      case ChangeDirection::Down: line += " (" + style.red(change->text) + ") "; break;
      case ChangeDirection::Flat: line += " (" + change->text + ") "; break;
    }
  }
  // Each line ends in its own line feed, so the five summary lines simply concatenate.
  line += '\n';
  return line;
}

namespace {

using nlohmann::json;

Result<void, CliError> run_summary(const StatsSummary& args, Context& ctx) {
  // Summary accepts -s, -e and a period shorthand; a date that does not resolve returns here
  // before the query exists.
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  // compare only asks for the comparison; the shown lines depend on whether the answer carries
  // one.
  const api::SummaryQuery query{.range = std::move(*range), .compare = args.compare, .filters = args.filters};
  return ctx.show(api::website_stats(ctx.website(), query), [](Output& out, const api::WebsiteStats& stats) {
    // The lines follow the answer: a comparison the server sends is shown even unasked.
    const auto& previous = stats.comparison;
    // Reads one counter of the previous period through a pointer to member, or gives nothing when
    // the answer has no comparison, so each line then shows its bare value.
    auto before = [&](std::int64_t api::StatsComparison::*counter) -> std::optional<std::int64_t> {
      if (!previous) return std::nullopt;
      return (*previous).*counter;
    };
    const Style& style = out.style();
    // The heading and all five lines are gathered into one text and printed with a single call.
    std::string text = render_heading("Summary", style);
    text += render_stat_with_change("Pageviews", stats.pageviews, before(&api::StatsComparison::pageviews), style);
    text += render_stat_with_change("Visitors", stats.visitors, before(&api::StatsComparison::visitors), style);
    text += render_stat_with_change("Visits", stats.visits, before(&api::StatsComparison::visits), style);
    text += render_stat_with_change("Bounces", stats.bounces, before(&api::StatsComparison::bounces), style);
    text += render_stat_with_change("Total Time", stats.totaltime, before(&api::StatsComparison::totaltime), style);
    out.print(text);
  });
}

// No dates: only the answer's "visitors" member is shown, as Count, numbers in decimal and "-"
// when missing or null.
Result<void, CliError> run_active(const StatsActive&, Context& ctx) {
  return ctx.show_object(api::active_visitors(ctx.website()), "Active Visitors",
                         {{"Count", "visitors", MemberRule::any}});
}

Result<void, CliError> run_pageviews(const StatsPageviews& args, Context& ctx) {
  // --unit defaults to "day" in the record, so the request carries "day" when the option is left
  // out.
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  const api::PageviewsQuery query{
      .range = std::move(*range), .unit = args.unit, .timezone = args.tz, .url = args.url, .referrer = args.referrer};
  return ctx.show(api::pageviews(ctx.website(), query), [](Output& out, const api::PageviewsResponse& pageviews) {
    // Points are paired by position; the longer list's surplus has no partner to show.
    const std::size_t count = std::min(pageviews.pageviews.size(), pageviews.sessions.size());
    std::vector<TableRow> rows;
    rows.reserve(count);
    // Example: three pageview points and two session points give two rows, each holding the date
    // text x, that date's pageview count and the session count at the same position.
    for (std::size_t i = 0; i < count; ++i) {
      rows.push_back({pageviews.pageviews[i].x, std::to_string(pageviews.pageviews[i].y),
                      std::to_string(pageviews.sessions[i].y)});
    }
    out.print_heading("Pageviews");
    out.print_table({"Date", "Pageviews", "Sessions"}, rows);
  });
}

Result<void, CliError> run_metrics(const StatsMetrics& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  // The request gets the normalised type, but the heading and first column keep it as typed:
  // `--type url` asks for "path" and prints "Metrics (url)".
  const api::MetricsQuery query{.range = std::move(*range),
                                .type = normalize_metric_type(args.metric_type),
                                .url = args.url,
                                .referrer = args.referrer,
                                .country = args.country,
                                .limit = args.limit};
  return ctx.show(api::metrics(ctx.website(), query), [&args](Output& out, const std::vector<api::Metric>& metrics) {
    std::vector<TableRow> rows;
    rows.reserve(metrics.size());
    // Each metric gives its label x and its count y in decimal.
    for (const auto& metric : metrics) rows.push_back({metric.x, std::to_string(metric.y)});
    out.print_heading(fmt::format("Metrics ({})", args.metric_type));
    out.print_table({args.metric_type, "Count"}, rows);
  });
}

// A series of any shape: only a bare array is tabulated, anything else shows as fields.
constexpr ListForm k_bare_series{.rows = ListRows::array, .otherwise = NoRows::fields};

Result<void, CliError> run_breakdown(const StatsBreakdown& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  const api::ExpandedMetricsQuery query{
      .range = std::move(*range), .type = normalize_metric_type(args.breakdown_type), .limit = args.limit};
  // Every column uses MemberRule::any, so counts show in decimal and absent members as "-"; the
  // answer is tabulated only when it is a bare array, as k_bare_series sets.
  return ctx.show_list(api::metrics_expanded(ctx.website(), query), fmt::format("Breakdown ({})", args.breakdown_type),
                       {{args.breakdown_type, "name", MemberRule::any},
                        {"Visitors", "visitors", MemberRule::any},
                        {"Visits", "visits", MemberRule::any},
                        {"Pageviews", "pageviews", MemberRule::any},
                        {"Bounces", "bounces", MemberRule::any}},
                       k_bare_series);
}

// A value's cell: its "value" member when that is text, a bare text itself, else "-".
std::string value_cell(const json& element) {
  if (element.is_string()) return element.get<std::string>();
  return *member_text(element, "value", MemberRule::text);
}

Result<void, CliError> run_values(const StatsValues& args, Context& ctx) {
  // values has no period option, so only -s and -e feed the range.
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  return ctx.show_list(
      api::values(ctx.website(), {.range = std::move(*range), .type = normalize_metric_type(args.metric_type)}),
      fmt::format("Values ({})", args.metric_type), {{.label = "Value", .text = value_cell}}, k_bare_series);
}

Result<void, CliError> run_range(const StatsRange&, Context& ctx) {
  // Takes no dates; the answer object is shown under "Date Range" with no field list passed.
  return ctx.show_object(api::date_range(ctx.website()), "Date Range");
}

Result<void, CliError> run_realtime(const StatsRealtime&, Context& ctx) {
  // Like range, no dates and no field list.
  return ctx.show_object(api::realtime(ctx.website()), "Realtime");
}

// A summary filter; `url` shares its id with the global option, which it shadows here.
Field<StatsSummary> filter(std::string id, std::optional<std::string> api::SummaryFilters::*member) {
  // The three-argument opt writes into a member of StatsSummary::filters, e.g. `--os X` fills
  // filters.os, so every filter reaches the query as part of one record.
  return opt(std::move(id), &StatsSummary::filters, member);
}

}  // namespace

const Unit<StatsCommand>& describe(tag<StatsCommand>) {
  // Built once on the first call by the immediately invoked lambda and returned by reference
  // afterwards, like the other command groups.
  static const Group<StatsCommand> stats = [] {
    Group<StatsCommand> declared(command_name(tag<StatsCommand>{}));
    // The -t/--type options of metrics, breakdown and values store into fields named metric_type
    // or breakdown_type; metrics and breakdown list the known types in their help, while values
    // says only "Metric type". The website need is declared once for the group.
    declared.about("Website analytics and statistics")
        .after_help(k_group_examples)
        .needs(k_needs_website)
        .sub(Sub<StatsSummary>("summary", run_summary)
                 .about("Aggregated website statistics")
                 .after_help(k_summary_examples)
                 .arg(start_opt(&StatsSummary::start, "Start date/time or relative (e.g. 7d, today)"))
                 .arg(end_opt(&StatsSummary::end, "End date/time"))
                 .arg(period_opt(&StatsSummary::period, "Period shorthand (7d, 30d, 90d, 1y)"))
                 .arg(flag("compare", &StatsSummary::compare).help("Compare with previous period"))
                 .arg(filter("url", &api::SummaryFilters::url).help("URL filter"))
                 .arg(filter("referrer", &api::SummaryFilters::referrer).help("Referrer filter"))
                 .arg(filter("os", &api::SummaryFilters::os).help("OS filter"))
                 .arg(filter("browser", &api::SummaryFilters::browser).help("Browser filter"))
                 .arg(filter("country", &api::SummaryFilters::country).help("Country filter"))
                 .arg(filter("region", &api::SummaryFilters::region).help("Region filter"))
                 .arg(filter("city", &api::SummaryFilters::city).help("City filter"))
                 .arg(filter("title", &api::SummaryFilters::title).help("Title filter")))
        .sub(Sub<StatsActive>("active", run_active).about("Currently active visitors"))
        .sub(Sub<StatsPageviews>("pageviews", run_pageviews)
                 .about("Pageview statistics over time")
                 .arg(start_opt(&StatsPageviews::start))
                 .arg(end_opt(&StatsPageviews::end))
                 .arg(period_opt(&StatsPageviews::period))
                 .arg(opt("unit", &StatsPageviews::unit).help("Time unit (hour, day, week, month, year)"))
                 .arg(opt("tz", &StatsPageviews::tz).help("Timezone"))
                 .arg(page_url_opt(&StatsPageviews::url))
                 .arg(opt("referrer", &StatsPageviews::referrer)))
        .sub(Sub<StatsMetrics>("metrics", run_metrics)
                 .about("Metric totals (by URL, referrer, browser, OS, etc.)")
                 .arg(opt("metric_type", &StatsMetrics::metric_type)
                          .short_name('t')
                          .long_name("type")
                          .required()
                          .help(std::string("Metric type: ") + k_type_list))
                 .arg(start_opt(&StatsMetrics::start))
                 .arg(end_opt(&StatsMetrics::end))
                 .arg(period_opt(&StatsMetrics::period))
                 .arg(page_url_opt(&StatsMetrics::url))
                 .arg(opt("referrer", &StatsMetrics::referrer))
                 .arg(opt("country", &StatsMetrics::country))
                 .arg(opt("limit", &StatsMetrics::limit)))
        .sub(Sub<StatsBreakdown>("breakdown", run_breakdown)
                 .about("Breakdown by dimension")
                 .arg(opt("breakdown_type", &StatsBreakdown::breakdown_type)
                          .short_name('t')
                          .long_name("type")
                          .required()
                          .help(std::string("Breakdown type: ") + k_type_list))
                 .arg(start_opt(&StatsBreakdown::start))
                 .arg(end_opt(&StatsBreakdown::end))
                 .arg(period_opt(&StatsBreakdown::period))
                 .arg(opt("limit", &StatsBreakdown::limit)))
        .sub(Sub<StatsValues>("values", run_values)
                 .about("Get values for a specific metric type")
                 .arg(opt("metric_type", &StatsValues::metric_type)
                          .short_name('t')
                          .long_name("type")
                          .required()
                          .help("Metric type"))
                 .arg(start_opt(&StatsValues::start))
                 .arg(end_opt(&StatsValues::end)))
        .sub(Sub<StatsRange>("range", run_range).about("Date range of available data for this website"))
        .sub(Sub<StatsRealtime>("realtime", run_realtime).about("Realtime visitor data"));
    return declared;
  }();
  return stats;
}

}  // namespace vaxtel::cli
