// Authentication: the login exchange, logout and verify.

#include "api/auth.hpp"

#include "api/utf8.hpp"

namespace vaxtel::api {

namespace {

// Controls (C0, DEL, C1) and Unicode's white space: a token holding one would garble a
// terminal or break the Authorization header of every later request.
bool unfit_in_token(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Why `token` cannot be used, or nullopt when it can.
std::optional<std::string> token_fault(std::string_view token) {
  if (token.empty()) return "the server's answer holds an empty token";
  for (std::string_view rest = token; !rest.empty();) {
    const Utf8Step step = decode_utf8_step(rest);
    if (step.valid && unfit_in_token(step.code_point)) {
      return "the token in the server's answer holds a control character or white space";
    }
    rest.remove_prefix(step.length);
  }
  return std::nullopt;
}

}  // namespace

ApiResult<LoginResponse> login(const ApiClient& client, std::string_view username, std::string_view password) {
  const LoginRequest body{std::string(username), std::string(password)};
  std::vector<PreparedRequest> one;
  one.push_back(prepare(
      client,
      {.method = Method::post, .path = "/api/auth/login", .body = json_text(body), .credential = Credential::none}));
  auto sent = std::move(send_prepared(client, std::move(one)).front());
  if (!sent) return std::move(sent).error();
  const RawResponse& response = *sent;
  if (response.body_error) return ApiError::http(*response.body_error);
  if (response.status < 200 || response.status > 299) {
    return ApiError::login_failed(extract_error_message(response.body));
  }
  auto decoded = decode<LoginResponse>(response.body);
  if (!decoded) return ApiError::from_json(std::move(decoded).error());
  if (auto fault = token_fault(decoded->token)) return ApiError::login_failed(std::move(*fault));
  return std::move(*decoded);
}

Call<nlohmann::json> logout() { return {{.method = Method::post, .path = "/api/auth/logout"}}; }

Call<nlohmann::json> verify() { return {{.method = Method::post, .path = "/api/auth/verify"}}; }

}  // namespace vaxtel::api
