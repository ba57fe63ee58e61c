#pragma once
// Custom events of a website and the data they carry: the event list and series and the
// event-data views, each answer kept as an untyped JSON value.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/me.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

struct EventsQuery {
  TimeRange range;
  ListQuery list;
};

struct EventSeriesQuery {
  TimeRange range;
  std::string unit;
  std::optional<std::string> timezone;
};

struct EventDataQuery {
  TimeRange range;
  std::optional<std::string> event;
  Paging paging;
};

struct EventDataValuesQuery {
  TimeRange range;
  std::string event;          // "eventName"
  std::string property_name;  // "propertyName"
};

// Authenticated GETs under "/api/websites/{website_id}/", the id encoded as one path
// segment, with the query in its record's order: "events" (startAt, endAt, page,
// pageSize, query), "events/series" (startAt, endAt, unit, timezone),
// "event-data/events" (startAt, endAt, event, page, pageSize), "event-data/fields",
// "event-data/properties" and "event-data/stats" (startAt, endAt), "event-data/values"
// (startAt, endAt, eventName, propertyName), and "event-data/{event_id}" without a query.
Call<nlohmann::json> events(std::string_view website_id, const EventsQuery& query);
Call<nlohmann::json> event_series(std::string_view website_id, const EventSeriesQuery& query);
Call<nlohmann::json> event_data_events(std::string_view website_id, const EventDataQuery& query);
Call<nlohmann::json> event_data_fields(std::string_view website_id, const TimeRange& range);
Call<nlohmann::json> event_data_properties(std::string_view website_id, const TimeRange& range);
Call<nlohmann::json> event_data_values(std::string_view website_id, const EventDataValuesQuery& query);
Call<nlohmann::json> event_data_stats(std::string_view website_id, const TimeRange& range);
Call<nlohmann::json> event_data(std::string_view website_id, std::string_view event_id);

}  // namespace vaxtel::api
