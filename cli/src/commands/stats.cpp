// stats: summary, active, pageviews, metrics, breakdown, values, range and realtime.
#include "commands/stats.hpp"

#include "commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;
using argparse::ValueKind;

namespace {

// Shown after the help of the summary subcommand; it gives examples of the --period form and the
// -s and -e date forms.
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

// Returns `stats` with eight subcommands. metrics, breakdown and values all take --type and -t,
// each under its own id (metric_type or breakdown_type), and the reader takes the value by that
// id. limit is declared with ValueKind::i64, so it is read with take_i64.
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

// Reads the matches of `stats` by subcommand name. Each branch takes options by the ids given in
// build_stats_commands, so renaming an id means changing both places.
Result<StatsCommand, ReadError> parse_stats_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  // name refers into sub, which lives until the function returns, so the reference stays valid for
  // every comparison below.
  const std::string& name = sub->name;
  // The summary record holds three date options, the compare flag and eight optional filters.
  if (name == "summary") {
    StatsSummary summary;
    summary.start = m.take_text("start");
    summary.end = m.take_text("end");
    summary.period = m.take_text("period");
    // compare is a flag and is read as a bool rather than as an optional; any error from
    // require_flag ends the whole read.
    auto compare = argparse::require_flag(m, "compare");
    if (!compare) return compare.error();
    summary.compare = *compare;
    // This takes the page-URL filter that page_url_arg declares at the summary level, not the
    // global option that has the same id.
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
    // The pageviews definition gives unit a default of day, so leaving out --unit still yields a
    // value here. The error path is taken only when no value is present at all.
    auto unit = argparse::require_text(m, "unit");
    if (!unit) return unit.error();
    pageviews.unit = std::move(*unit);
    pageviews.tz = m.take_text("tz");
    pageviews.url = m.take_text("url");
    pageviews.referrer = m.take_text("referrer");
    return StatsCommand{std::move(pageviews)};
  }
  if (name == "metrics") {
    // The required type is checked before the record is built, so a missing --type returns at
    // once.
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
    // limit stays empty unless it is given. It was declared with ValueKind::i64, so it is read as
    // an integer.
    metrics.limit = m.take_i64("limit");
    return StatsCommand{std::move(metrics)};
  }
  if (name == "breakdown") {
    // breakdown reads the same --type option under the id breakdown_type; reading metric_type here
    // would find nothing.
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
    // start and end are taken in the braced list after metric_type, which fills StatsValues in its
    // declared field order.
    return StatsCommand{StatsValues{std::move(*metric_type), m.take_text("start"), m.take_text("end")}};
  }
  // range and realtime, like active, carry no options, so their records are empty.
  if (name == "range") return StatsCommand{StatsRange{}};
  if (name == "realtime") return StatsCommand{StatsRealtime{}};
  // Any name not matched above ends in this error, including a subcommand added to the definition
  // without a branch here.
  return argparse::invalid_subcommand_error(name);
}

}  // namespace vaxtel::cli
