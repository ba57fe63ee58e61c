// Administration: writing the health answer, and asking for it.

#include "api/admin.hpp"

namespace vaxtel::api {

std::string heartbeat_response_json(const HeartbeatResponse& response) {
  return record_to_pretty(response);
}

ApiResult<HeartbeatResponse> get_heartbeat(const ApiClient& client) {
  return handle_response<HeartbeatResponse>(
      send(client, prepare_without_credential(client, Method::get, "/api/heartbeat")));
}

}  // namespace vaxtel::api
