// Custom events of a website and their data: the eight read calls.
#include "api/events.hpp"

namespace vaxtel::api {

namespace {

Call<nlohmann::json> website_view(std::string pattern, std::string_view website_id, QueryPairs pairs) {
  return {{.path = std::move(pattern), .ids = {std::string(website_id)}, .query = std::move(pairs)}};
}

}  // namespace

// range_pairs puts startAt and endAt first, and every pair added after them follows in call order,
// so the query keeps the order that the header lists for each view.
Call<nlohmann::json> events(std::string_view website_id, const EventsQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // The list query comes after the range and brings page, pageSize and query, in that order.
  add_list_query(pairs, query.list);
  return website_view("/api/websites/{}/events", website_id, std::move(pairs));
}

Call<nlohmann::json> event_series(std::string_view website_id, const EventSeriesQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // The unit goes in before the timezone, so the query reads startAt, endAt, unit, timezone.
  add_pair(pairs, "unit", query.unit);
  add_pair(pairs, "timezone", query.timezone);
  return website_view("/api/websites/{}/events/series", website_id, std::move(pairs));
}

Call<nlohmann::json> event_data_events(std::string_view website_id, const EventDataQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // The event filter goes before the paging pairs, so page and pageSize close the query.
  add_pair(pairs, "event", query.event);
  add_paging(pairs, query.paging);
  return website_view("/api/websites/{}/event-data/events", website_id, std::move(pairs));
}

Call<nlohmann::json> event_data_fields(std::string_view website_id, const TimeRange& range) {
  // The fields, properties and stats views take nothing but the time range.
  return website_view("/api/websites/{}/event-data/fields", website_id, range_pairs(range));
}

Call<nlohmann::json> event_data_properties(std::string_view website_id, const TimeRange& range) {
  return website_view("/api/websites/{}/event-data/properties", website_id, range_pairs(range));
}

Call<nlohmann::json> event_data_values(std::string_view website_id, const EventDataValuesQuery& query) {
  QueryPairs pairs = range_pairs(query.range);
  // The record's `event` field goes out under the name "eventName" here, while event_data_events
  // sends its filter as "event".
  add_pair(pairs, "eventName", query.event);
  add_pair(pairs, "propertyName", query.property_name);
  return website_view("/api/websites/{}/event-data/values", website_id, std::move(pairs));
}

Call<nlohmann::json> event_data_stats(std::string_view website_id, const TimeRange& range) {
  return website_view("/api/websites/{}/event-data/stats", website_id, range_pairs(range));
}

Call<nlohmann::json> event_data(std::string_view website_id, std::string_view event_id) {
  // The two ids fill the two "{}" in order: the website first, then the event, and there is no
  // query.
  return {{.path = "/api/websites/{}/event-data/{}", .ids = {std::string(website_id), std::string(event_id)}}};
}

}  // namespace vaxtel::api
