// Administration: asking for the server's health, and the public share lookup.
#include "api/admin.hpp"

namespace vaxtel::api {

Call<HeartbeatResponse> heartbeat() { return {{.path = "/api/heartbeat", .credential = Credential::none}}; }

Call<ShareResponse> get_public_share(std::string_view slug) {
  return {{.path = "/api/share/{}", .ids = {std::string(slug)}, .credential = Credential::none}};
}

}  // namespace vaxtel::api
