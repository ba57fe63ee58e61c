#pragma once
// Custom events of a website and the data they carry: the event list and series and the
// event-data views, each answer kept as an untyped JSON value.

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"

namespace vaxtel::api {

// Authenticated GETs under "/api/websites/{website_id}/" with `pairs` as the query, in
// order (no key of their own): "events", "events/series", "event-data/events",
// "event-data/fields", "event-data/properties", "event-data/values" and
// "event-data/stats". The id is encoded as one path segment. Each gives the answer as an
// untyped value, or fails with `invalid_id` for an id of "", "." or ".." (nothing sent),
// `not_authenticated` (no credential, 401, 403), `api` (another error status), `http`
// (transport) or `json` (an empty or malformed answer).
ApiResult<nlohmann::json> get_events(const ApiClient& client, std::string_view website_id, const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_series(const ApiClient& client, std::string_view website_id,
                                           const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_data_events(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_data_fields(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_data_properties(const ApiClient& client, std::string_view website_id,
                                                    const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_data_values(const ApiClient& client, std::string_view website_id,
                                                const QueryPairs& pairs);
ApiResult<nlohmann::json> get_event_data_stats(const ApiClient& client, std::string_view website_id,
                                               const QueryPairs& pairs);

// GET "/api/websites/{website_id}/event-data/{event_id}" without a query, both ids
// encoded as one segment each. Fails as the calls above (`invalid_id` for either id).
ApiResult<nlohmann::json> get_event_data(const ApiClient& client, std::string_view website_id,
                                         std::string_view event_id);

}  // namespace vaxtel::api
