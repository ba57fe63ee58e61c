// Administration: asking for the server's health.
#include "api/admin.hpp"

namespace vaxtel::api {

Call<HeartbeatResponse> heartbeat() { return {{.path = "/api/heartbeat", .credential = Credential::none}}; }

}  // namespace vaxtel::api
