#pragma once
// Administration: the server's health answer.

#include <string>
#include <tuple>

#include "json_reader.hpp"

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

}  // namespace vaxtel::api
