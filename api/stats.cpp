// Statistics: the calls and their queries.

#include "api/stats.hpp"

namespace vaxtel::api {

namespace {

// A GET under a website's path, with the query when one is given.
template <class T>
Call<T> website_get(std::string pattern, std::string_view website_id, std::optional<QueryPairs> query = {}) {
  // Every call in this file is built here with exactly one id, the website id, and no method set.
  // T is only the answer type of the Call, so the typed and the untyped calls share this one
  // builder. A defaulted query leaves `.query` unset.
  return {{.path = std::move(pattern), .ids = {std::string(website_id)}, .query = std::move(query)}};
}

}  // namespace

Call<WebsiteStats> website_stats(std::string_view website_id, const SummaryQuery& query) {
  QueryPairs pairs;
  // The range pairs come first, then compare, then the filters; the order of these steps is the
  // order of the query.
  add_range(pairs, query.range);
  // compare is added only when true, and always with the value "prev"; false adds nothing.
  if (query.compare) add_pair(pairs, "compare", "prev");
  // Bound by reference, so the filters are not copied.
  const SummaryFilters& filters = query.filters;
  add_pair(pairs, "url", filters.url);
  add_pair(pairs, "referrer", filters.referrer);
  add_pair(pairs, "os", filters.os);
  add_pair(pairs, "browser", filters.browser);
  add_pair(pairs, "country", filters.country);
  add_pair(pairs, "region", filters.region);
  add_pair(pairs, "city", filters.city);
  add_pair(pairs, "title", filters.title);
  return website_get<WebsiteStats>("/api/websites/{}/stats", website_id, std::move(pairs));
}

Call<ActiveVisitors> active_visitors(std::string_view website_id) {
  // No query is passed, so `.query` stays unset.
  return website_get<ActiveVisitors>("/api/websites/{}/active", website_id);
}

Call<std::vector<Metric>> metrics(std::string_view website_id, const MetricsQuery& query) {
  QueryPairs pairs;
  add_range(pairs, query.range);
  // type is a plain string, so it is passed on every call, unlike the optional filters after it.
  add_pair(pairs, "type", query.type);
  add_pair(pairs, "url", query.url);
  add_pair(pairs, "referrer", query.referrer);
  add_pair(pairs, "country", query.country);
  // limit is an optional integer and comes last, after the filters.
  add_pair(pairs, "limit", query.limit);
  return website_get<std::vector<Metric>>("/api/websites/{}/metrics", website_id, std::move(pairs));
}

Call<PageviewsResponse> pageviews(std::string_view website_id, const PageviewsQuery& query) {
  QueryPairs pairs;
  add_range(pairs, query.range);
  // unit comes right after the range, before timezone and the page filters.
  add_pair(pairs, "unit", query.unit);
  add_pair(pairs, "timezone", query.timezone);
  add_pair(pairs, "url", query.url);
  add_pair(pairs, "referrer", query.referrer);
  return website_get<PageviewsResponse>("/api/websites/{}/pageviews", website_id, std::move(pairs));
}

Call<nlohmann::json> metrics_expanded(std::string_view website_id, const ExpandedMetricsQuery& query) {
  QueryPairs pairs;
  add_range(pairs, query.range);
  add_pair(pairs, "type", query.type);
  add_pair(pairs, "limit", query.limit);
  // Only type and limit follow the range here; the expanded call takes none of the page or
  // referrer filters of metrics.
  return website_get<nlohmann::json>("/api/websites/{}/metrics/expanded", website_id, std::move(pairs));
}

Call<nlohmann::json> values(std::string_view website_id, const ValuesQuery& query) {
  QueryPairs pairs;
  add_range(pairs, query.range);
  add_pair(pairs, "type", query.type);
  // type is the only pair after the range.
  return website_get<nlohmann::json>("/api/websites/{}/values", website_id, std::move(pairs));
}

Call<nlohmann::json> date_range(std::string_view website_id) {
  // No query: the call takes the website id alone.
  return website_get<nlohmann::json>("/api/websites/{}/daterange", website_id);
}

Call<nlohmann::json> realtime(std::string_view website_id) {
  // Realtime sits under "/api/realtime/" rather than under the website path, but it still takes
  // the website id as its one id.
  return website_get<nlohmann::json>("/api/realtime/{}", website_id);
}

}  // namespace vaxtel::api
