#pragma once
// Administration: the server's health answer and the request that asks for it.

#include <string>
#include <tuple>

#include "api/client.hpp"
#include "api/json_reader.hpp"

namespace vaxtel::api {

// Whether the server reports itself healthy.
struct HeartbeatResponse {
  bool ok = false;
};

template <>
struct RecordSchema<HeartbeatResponse> {
  static constexpr std::string_view name = "HeartbeatResponse";
  static constexpr auto members = std::make_tuple(required_member("ok", &HeartbeatResponse::ok));
};

// `response` as pretty JSON; no final line break.
std::string heartbeat_response_json(const HeartbeatResponse& response);

// GET "/api/heartbeat" without a credential (a client without one will do) and without a
// request line in the log; the answer is checked and logged as `handle_response` does.
// Fails with `http` (not sent or not answered), `not_authenticated` (401, 403), `api`
// (another status outside 200-299) or `json` (no object with a boolean "ok").
ApiResult<HeartbeatResponse> get_heartbeat(const ApiClient& client);

}  // namespace vaxtel::api
