// Statistics: writing the records as typed JSON and as untyped values, and the calls.

#include "api/stats.hpp"

namespace vaxtel::api {

std::string website_stats_json(const WebsiteStats& stats) { return record_to_pretty(stats); }

std::string active_visitors_json(const ActiveVisitors& active) { return record_to_pretty(active); }

std::string metrics_json(const std::vector<Metric>& metrics) { return record_to_pretty(metrics); }

std::string pageviews_response_json(const PageviewsResponse& response) {
  return record_to_pretty(response);
}

// Converting the ordered form re-sorts every object by member name.
nlohmann::json website_stats_to_value(const WebsiteStats& stats) {
  return nlohmann::json(to_ordered_value(stats, AbsentMembers::null));
}

nlohmann::json active_visitors_to_value(const ActiveVisitors& active) {
  return nlohmann::json(to_ordered_value(active, AbsentMembers::null));
}

nlohmann::json metrics_to_value(const std::vector<Metric>& metrics) {
  return nlohmann::json(to_ordered_value(metrics, AbsentMembers::null));
}

PreparedRequest prepare_get_website_stats(const ApiClient& client, std::string_view website_id,
                                          const QueryPairs& pairs) {
  auto path = build_path("/api/websites/{}/stats", {website_id});
  if (!path) return std::move(path).error();
  return prepare_get_with_query(client, *path, pairs);
}

PreparedRequest prepare_get_active_visitors(const ApiClient& client, std::string_view website_id) {
  auto path = build_path("/api/websites/{}/active", {website_id});
  if (!path) return std::move(path).error();
  return prepare_get(client, *path);
}

PreparedRequest prepare_get_metrics(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs) {
  auto path = build_path("/api/websites/{}/metrics", {website_id});
  if (!path) return std::move(path).error();
  return prepare_get_with_query(client, *path, pairs);
}

ApiResult<WebsiteStats> get_website_stats(const ApiClient& client, std::string_view website_id,
                                          const QueryPairs& pairs) {
  return handle_response<WebsiteStats>(send(client, prepare_get_website_stats(client, website_id, pairs)));
}

ApiResult<ActiveVisitors> get_active_visitors(const ApiClient& client, std::string_view website_id) {
  return handle_response<ActiveVisitors>(send(client, prepare_get_active_visitors(client, website_id)));
}

ApiResult<std::vector<Metric>> get_metrics(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs) {
  return handle_response<std::vector<Metric>>(send(client, prepare_get_metrics(client, website_id, pairs)));
}

namespace {

// GET `pattern` with the website id as its one segment, decoded as `T`; a query only
// when `pairs` is given.
template <class T>
ApiResult<T> get_for_website(const ApiClient& client, std::string_view pattern, std::string_view website_id,
                             const QueryPairs* pairs) {
  auto path = build_path(pattern, {website_id});
  if (!path) return std::move(path).error();
  if (pairs == nullptr) return get<T>(client, *path);
  return get_with_query<T>(client, *path, *pairs);
}

}  // namespace

ApiResult<PageviewsResponse> get_pageviews(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs) {
  return get_for_website<PageviewsResponse>(client, "/api/websites/{}/pageviews", website_id, &pairs);
}

ApiResult<nlohmann::json> get_metrics_expanded(const ApiClient& client, std::string_view website_id,
                                               const QueryPairs& pairs) {
  return get_for_website<nlohmann::json>(client, "/api/websites/{}/metrics/expanded", website_id, &pairs);
}

ApiResult<nlohmann::json> get_values(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs) {
  return get_for_website<nlohmann::json>(client, "/api/websites/{}/values", website_id, &pairs);
}

ApiResult<nlohmann::json> get_date_range(const ApiClient& client, std::string_view website_id) {
  return get_for_website<nlohmann::json>(client, "/api/websites/{}/daterange", website_id, nullptr);
}

ApiResult<nlohmann::json> get_realtime(const ApiClient& client, std::string_view website_id) {
  return get_for_website<nlohmann::json>(client, "/api/realtime/{}", website_id, nullptr);
}

}  // namespace vaxtel::api
