// Authentication: writing the login body and the login answer.

#include "auth.hpp"

namespace vaxtel::api {

std::string login_request_body(const LoginRequest& request) {
  return record_to_compact(request, AbsentMembers::omit);
}

std::string login_response_json(const LoginResponse& response) { return record_to_pretty(response); }

}  // namespace vaxtel::api
