#pragma once
// Visitor sessions of a website: the list, one session with its activity and properties,
// the statistics, the weekly summary and the session data. Answers are untyped JSON values.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

struct SessionsQuery {
  TimeRange range;
  ListQuery list;
};

struct SessionStatsQuery {
  TimeRange range;
  std::optional<std::string> url;  // the page filter
  std::optional<std::string> country;
};

struct WeeklySessionsQuery {
  TimeRange range;
  std::string timezone;
};

struct SessionDataValuesQuery {
  TimeRange range;
  std::optional<std::string> property_name;  // "propertyName"
};

// Authenticated GETs under "/api/websites/{website_id}/", each id encoded as one path
// segment, with the query in its record's order: "sessions" (startAt, endAt, page,
// pageSize, query), "sessions/{session_id}" and "sessions/{session_id}/properties" without
// a query, "sessions/{session_id}/activity", "session-data/properties" (startAt, endAt),
// "sessions/stats" (startAt, endAt, url, country), "sessions/weekly" (startAt, endAt,
// timezone) and "session-data/values" (startAt, endAt, propertyName).
Call<nlohmann::json> list_sessions(std::string_view website_id, const SessionsQuery& query);
Call<nlohmann::json> get_session(std::string_view website_id, std::string_view session_id);
Call<nlohmann::json> get_session_activity(std::string_view website_id, std::string_view session_id,
                                          const TimeRange& range);
Call<nlohmann::json> get_session_properties(std::string_view website_id, std::string_view session_id);
Call<nlohmann::json> get_session_stats(std::string_view website_id, const SessionStatsQuery& query);
Call<nlohmann::json> get_weekly_sessions(std::string_view website_id, const WeeklySessionsQuery& query);
Call<nlohmann::json> get_session_data_properties(std::string_view website_id, const TimeRange& range);
Call<nlohmann::json> get_session_data_values(std::string_view website_id, const SessionDataValuesQuery& query);

}  // namespace vaxtel::api
