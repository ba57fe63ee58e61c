#pragma once
// Statistics: summary counters, active visitors, metric rows and page-view series, and
// the calls that read them with their queries.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include <string_view>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// The previous period's counters.
struct StatsComparison {
  std::int64_t pageviews = 0;
  std::int64_t visitors = 0;
  std::int64_t visits = 0;
  std::int64_t bounces = 0;
  std::int64_t totaltime = 0;
};

// A website's counters over a time range, with the previous period's when asked for.
struct WebsiteStats {
  std::int64_t pageviews = 0;
  std::int64_t visitors = 0;
  std::int64_t visits = 0;
  std::int64_t bounces = 0;
  std::int64_t totaltime = 0;
  std::optional<StatsComparison> comparison;
};

struct ActiveVisitors {
  std::int64_t visitors = 0;
};

// One row of a breakdown: a value of the dimension and its count.
struct Metric {
  std::string x;
  std::int64_t y = 0;
};

// One point of a series: the time bucket as the server writes it and its count.
struct DataPoint {
  std::string x;
  std::int64_t y = 0;
};

struct PageviewsResponse {
  std::vector<DataPoint> pageviews;
  std::vector<DataPoint> sessions;
};

namespace detail {
inline std::optional<StatsComparison> no_comparison() { return std::nullopt; }
}  // namespace detail

template <>
struct RecordSchema<StatsComparison> {
  static constexpr std::string_view name = "StatsComparison";
  static constexpr auto members = std::make_tuple(
      required_member("pageviews", &StatsComparison::pageviews),
      required_member("visitors", &StatsComparison::visitors), required_member("visits", &StatsComparison::visits),
      required_member("bounces", &StatsComparison::bounces), required_member("totaltime", &StatsComparison::totaltime));
};

template <>
struct RecordSchema<WebsiteStats> {
  static constexpr std::string_view name = "WebsiteStats";
  // The comparison may also be left off the end of the array form.
  static constexpr auto members = std::make_tuple(
      required_member("pageviews", &WebsiteStats::pageviews), required_member("visitors", &WebsiteStats::visitors),
      required_member("visits", &WebsiteStats::visits), required_member("bounces", &WebsiteStats::bounces),
      required_member("totaltime", &WebsiteStats::totaltime),
      defaulted_member("comparison", &WebsiteStats::comparison, &detail::no_comparison));
};

template <>
struct RecordSchema<ActiveVisitors> {
  static constexpr std::string_view name = "ActiveVisitors";
  static constexpr auto members = std::make_tuple(required_member("visitors", &ActiveVisitors::visitors));
};

template <>
struct RecordSchema<Metric> {
  static constexpr std::string_view name = "Metric";
  static constexpr auto members = std::make_tuple(required_member("x", &Metric::x), required_member("y", &Metric::y));
};

template <>
struct RecordSchema<DataPoint> {
  static constexpr std::string_view name = "DataPoint";
  static constexpr auto members =
      std::make_tuple(required_member("x", &DataPoint::x), required_member("y", &DataPoint::y));
};

template <>
struct RecordSchema<PageviewsResponse> {
  static constexpr std::string_view name = "PageviewsResponse";
  static constexpr auto members = std::make_tuple(required_member("pageviews", &PageviewsResponse::pageviews),
                                                  required_member("sessions", &PageviewsResponse::sessions));
};

// What the summary counters can be narrowed to; each is sent only when given.
struct SummaryFilters {
  std::optional<std::string> url;
  std::optional<std::string> referrer;
  std::optional<std::string> os;
  std::optional<std::string> browser;
  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> city;
  std::optional<std::string> title;
  bool operator==(const SummaryFilters&) const = default;
};

// The query of the summary counters.
struct SummaryQuery {
  TimeRange range;
  bool compare = false;  // adds the previous period ("compare=prev")
  SummaryFilters filters;
};

// The query of the metric rows: `type` is the server's dimension name.
struct MetricsQuery {
  TimeRange range;
  std::string type;
  std::optional<std::string> url;
  std::optional<std::string> referrer;
  std::optional<std::string> country;
  std::optional<std::int64_t> limit;
};

struct PageviewsQuery {
  TimeRange range;
  std::string unit;
  std::optional<std::string> timezone;
  std::optional<std::string> url;
  std::optional<std::string> referrer;
};

struct ExpandedMetricsQuery {
  TimeRange range;
  std::string type;
  std::optional<std::int64_t> limit;
};

struct ValuesQuery {
  TimeRange range;
  std::string type;
};

// Authenticated GETs under "/api/websites/{website_id}/", the id encoded as one path
// segment and the query sent in its record's order: "stats" (startAt, endAt, compare,
// url, referrer, os, browser, country, region, city, title), "active" (no query),
// "metrics" (startAt, endAt, type, url, referrer, country, limit), "pageviews" (startAt,
// endAt, unit, timezone, url, referrer), "metrics/expanded" (startAt, endAt, type,
// limit), "values" (startAt, endAt, type) and "daterange" (no query); and
// "/api/realtime/{website_id}". They fail when sent as every call does: `invalid_id`
// (nothing sent), `not_authenticated`, `http`, `api` or `json`.
Call<WebsiteStats> website_stats(std::string_view website_id, const SummaryQuery& query);
Call<ActiveVisitors> active_visitors(std::string_view website_id);
Call<std::vector<Metric>> metrics(std::string_view website_id, const MetricsQuery& query);
Call<PageviewsResponse> pageviews(std::string_view website_id, const PageviewsQuery& query);
Call<nlohmann::json> metrics_expanded(std::string_view website_id, const ExpandedMetricsQuery& query);
Call<nlohmann::json> values(std::string_view website_id, const ValuesQuery& query);
Call<nlohmann::json> date_range(std::string_view website_id);
Call<nlohmann::json> realtime(std::string_view website_id);

}  // namespace vaxtel::api
