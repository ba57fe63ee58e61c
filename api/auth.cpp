// Authentication: the login exchange, writing its body and its answer.

#include "api/auth.hpp"

namespace vaxtel::api {

std::string login_request_body(const LoginRequest& request) {
  return record_to_compact(request, AbsentMembers::omit);
}

std::string login_response_json(const LoginResponse& response) { return record_to_pretty(response); }

ApiResult<LoginResponse> login(const ApiClient& client, std::string_view username, std::string_view password) {
  const LoginRequest body{std::string(username), std::string(password)};
  PreparedRequest request = with_json_body(
      new_request(client, Method::post, client.base_url() + "/api/auth/login"), login_request_body(body));
  auto sent = send(client, std::move(request));
  if (!sent) return std::move(sent).error();
  const RawResponse& response = *sent;
  if (response.body_error) return ApiError::http(*response.body_error);
  if (response.status < 200 || response.status > 299) {
    return ApiError::login_failed(extract_error_message(response.body));
  }
  auto decoded = decode<LoginResponse>(response.body);
  if (!decoded) return ApiError::from_json(std::move(decoded).error());
  return std::move(*decoded);
}

}  // namespace vaxtel::api
