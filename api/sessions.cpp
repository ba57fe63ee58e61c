// Visitor sessions of a website: the eight read calls.
#include "api/sessions.hpp"

#include <utility>

namespace vaxtel::api {

namespace {

// Every call in this file is built here and leaves `.method` unset; `pairs` defaults to nullopt,
// so callers that pass no query leave `.query` unset rather than holding an empty pair list.
Call<nlohmann::json> website_get(std::string path, std::vector<std::string> ids,
                                 std::optional<QueryPairs> pairs = std::nullopt) {
  return {{.path = std::move(path), .ids = std::move(ids), .query = std::move(pairs)}};
}

}  // namespace

Call<nlohmann::json> list_sessions(std::string_view website_id, const SessionsQuery& query) {
  // Starts from the range pairs, and the list pairs are appended after them; doing these two steps
  // the other way round would change the order of the query.
  QueryPairs pairs = range_pairs(query.range);
  add_list_query(pairs, query.list);
  return website_get("/api/websites/{}/sessions", {std::string(website_id)}, std::move(pairs));
}

Call<nlohmann::json> get_session(std::string_view website_id, std::string_view session_id) {
  // No query at all: both ids go into the path, the website id before the session id.
  return website_get("/api/websites/{}/sessions/{}", {std::string(website_id), std::string(session_id)});
}

Call<nlohmann::json> get_session_activity(std::string_view website_id, std::string_view session_id,
                                          const TimeRange& range) {
  // The activity query is the range alone, passed straight from range_pairs with nothing added.
  return website_get("/api/websites/{}/sessions/{}/activity", {std::string(website_id), std::string(session_id)},
                     range_pairs(range));
}

Call<nlohmann::json> get_session_properties(std::string_view website_id, std::string_view session_id) {
  return website_get("/api/websites/{}/sessions/{}/properties", {std::string(website_id), std::string(session_id)});
}

Call<nlohmann::json> get_session_stats(std::string_view website_id, const SessionStatsQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // url and then country are appended after the range pairs, in that order, each passed as its
  // optional.
  add_pair(pairs, "url", query.url);
  add_pair(pairs, "country", query.country);
  return website_get("/api/websites/{}/sessions/stats", {std::string(website_id)}, std::move(pairs));
}

Call<nlohmann::json> get_weekly_sessions(std::string_view website_id, const WeeklySessionsQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // timezone here is a plain string, not an optional, so it is handed to add_pair on every call.
  add_pair(pairs, "timezone", query.timezone);
  return website_get("/api/websites/{}/sessions/weekly", {std::string(website_id)}, std::move(pairs));
}

Call<nlohmann::json> get_session_data_properties(std::string_view website_id, const TimeRange& range) {
  // This path is under "session-data", not "sessions", yet it takes the same range-only query as
  // the activity call.
  return website_get("/api/websites/{}/session-data/properties", {std::string(website_id)}, range_pairs(range));
}

Call<nlohmann::json> get_session_data_values(std::string_view website_id, const SessionDataValuesQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // propertyName is the only pair appended after the range.
  add_pair(pairs, "propertyName", query.property_name);
  return website_get("/api/websites/{}/session-data/values", {std::string(website_id)}, std::move(pairs));
}

}  // namespace vaxtel::api
