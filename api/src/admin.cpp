// Administration: writing the health answer.

#include "admin.hpp"

namespace vaxtel::api {

std::string heartbeat_response_json(const HeartbeatResponse& response) {
  return record_to_pretty(response);
}

}  // namespace vaxtel::api
