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

// GET "/api/heartbeat" without a credential (a client without one will do) and without a
// request line in the log; the answer is checked and logged as every answer is. Fails
// with `http`, `not_authenticated` (401, 403), `api` or `json` (no object with a boolean
// "ok").
Call<HeartbeatResponse> heartbeat();

}  // namespace vaxtel::api
