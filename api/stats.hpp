#pragma once
// Statistics: summary counters, active visitors, metric rows and page-view series,
// with their typed JSON forms, the untyped values the dashboards print, the three
// statistics calls several commands share and the ones only the stats command makes.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include <string_view>

#include "api/client.hpp"
#include "api/json_reader.hpp"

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
      required_member("visitors", &StatsComparison::visitors),
      required_member("visits", &StatsComparison::visits),
      required_member("bounces", &StatsComparison::bounces),
      required_member("totaltime", &StatsComparison::totaltime));
};

template <>
struct RecordSchema<WebsiteStats> {
  static constexpr std::string_view name = "WebsiteStats";
  // The comparison may also be left off the end of the array form.
  static constexpr auto members = std::make_tuple(
      required_member("pageviews", &WebsiteStats::pageviews),
      required_member("visitors", &WebsiteStats::visitors),
      required_member("visits", &WebsiteStats::visits),
      required_member("bounces", &WebsiteStats::bounces),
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
  static constexpr auto members =
      std::make_tuple(required_member("x", &Metric::x), required_member("y", &Metric::y));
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
  static constexpr auto members = std::make_tuple(
      required_member("pageviews", &PageviewsResponse::pageviews),
      required_member("sessions", &PageviewsResponse::sessions));
};

// Pretty JSON in declaration order ("comparison" as null when absent); no final line
// break. They cannot fail.
std::string website_stats_json(const WebsiteStats& stats);
std::string active_visitors_json(const ActiveVisitors& active);
std::string metrics_json(const std::vector<Metric>& metrics);
std::string pageviews_response_json(const PageviewsResponse& response);

// Untyped values (members sorted by name) for the combined dashboard output. "comparison"
// is always present, null when absent. They cannot fail.
nlohmann::json website_stats_to_value(const WebsiteStats& stats);
nlohmann::json active_visitors_to_value(const ActiveVisitors& active);
// An array of {"x": text, "y": count}, in list order.
nlohmann::json metrics_to_value(const std::vector<Metric>& metrics);

// The statistics calls: authenticated GETs of "/api/websites/{id}/stats" (with `pairs`),
// "/api/websites/{id}/active" and "/api/websites/{id}/metrics" (with `pairs`), the id
// encoded as one path segment and the pairs sent in order, repeats included. Each fails
// with `invalid_id` (nothing sent, nothing logged), `not_authenticated`, `http`, `api`
// or `json`, as `get_with_query` and `get` do.
ApiResult<WebsiteStats> get_website_stats(const ApiClient& client, std::string_view website_id,
                                          const QueryPairs& pairs);
ApiResult<ActiveVisitors> get_active_visitors(const ApiClient& client, std::string_view website_id);
// The rows in the server's order.
ApiResult<std::vector<Metric>> get_metrics(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs);

// The same requests prepared for `send_all` (their request lines are logged here); read
// each answer with `handle_response<WebsiteStats>`, `<ActiveVisitors>` and
// `<std::vector<Metric>>`.
PreparedRequest prepare_get_website_stats(const ApiClient& client, std::string_view website_id,
                                          const QueryPairs& pairs);
PreparedRequest prepare_get_active_visitors(const ApiClient& client, std::string_view website_id);
PreparedRequest prepare_get_metrics(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs);

// The calls of the stats command: authenticated GETs of "/api/websites/{id}/pageviews",
// "/api/websites/{id}/metrics/expanded" and "/api/websites/{id}/values" with `pairs` in
// order, and of "/api/websites/{id}/daterange" and "/api/realtime/{id}" without a query;
// the id encoded as one path segment, no query key added. `get_pageviews` decodes a
// `PageviewsResponse` (both lists required); the others keep the answer as an untyped
// value. Each fails as the calls above: `invalid_id` (nothing sent), `not_authenticated`,
// `http`, `api` or `json`.
ApiResult<PageviewsResponse> get_pageviews(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs);
ApiResult<nlohmann::json> get_metrics_expanded(const ApiClient& client, std::string_view website_id,
                                               const QueryPairs& pairs);
ApiResult<nlohmann::json> get_values(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs);
ApiResult<nlohmann::json> get_date_range(const ApiClient& client, std::string_view website_id);
ApiResult<nlohmann::json> get_realtime(const ApiClient& client, std::string_view website_id);

}  // namespace vaxtel::api
