// Custom events of a website and their data: the eight read calls.
#include "api/events.hpp"

namespace vaxtel::api {

namespace {

ApiResult<nlohmann::json> get_website_view(const ApiClient& client, std::string_view pattern,
                                           std::string_view website_id, const QueryPairs& pairs) {
  auto path = build_path(pattern, {website_id});
  if (!path) return std::move(path).error();
  return get_with_query<nlohmann::json>(client, *path, pairs);
}

}  // namespace

ApiResult<nlohmann::json> get_events(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/events", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_series(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/events/series", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data_events(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/event-data/events", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data_fields(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/event-data/fields", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data_properties(const ApiClient& client, std::string_view website_id,
                                                    const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/event-data/properties", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data_values(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/event-data/values", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data_stats(const ApiClient& client, std::string_view website_id,
                                               const QueryPairs& pairs) {
  return get_website_view(client, "/api/websites/{}/event-data/stats", website_id, pairs);
}

ApiResult<nlohmann::json> get_event_data(const ApiClient& client, std::string_view website_id,
                                         std::string_view event_id) {
  auto path = build_path("/api/websites/{}/event-data/{}", {website_id, event_id});
  if (!path) return std::move(path).error();
  return get<nlohmann::json>(client, *path);
}

}  // namespace vaxtel::api
