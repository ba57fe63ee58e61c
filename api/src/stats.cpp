// Statistics: writing the records as typed JSON and as untyped values.

#include "stats.hpp"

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

}  // namespace vaxtel::api
