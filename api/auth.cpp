// Authentication: the login exchange, logout and verify.

#include "api/auth.hpp"

namespace vaxtel::api {

ApiResult<LoginResponse> login(const ApiClient& client, std::string_view username, std::string_view password) {
  const LoginRequest body{std::string(username), std::string(password)};
  std::vector<PreparedRequest> one;
  one.push_back(prepare(client, {.method = Method::post,
                                 .path = "/api/auth/login",
                                 .body = json_text(body),
                                 .credential = Credential::none}));
  auto sent = std::move(send_prepared(client, std::move(one)).front());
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

Call<nlohmann::json> logout() { return {{.method = Method::post, .path = "/api/auth/logout"}}; }

Call<nlohmann::json> verify() { return {{.method = Method::post, .path = "/api/auth/verify"}}; }

}  // namespace vaxtel::api
