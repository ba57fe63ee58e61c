#pragma once
// Authentication: the login exchange, its request body and the records it returns.

#include <optional>
#include <string>
#include <tuple>

#include <string_view>

#include "api/client.hpp"
#include "api/json_records.hpp"

namespace vaxtel::api {

// The body of a login request.
struct LoginRequest {
  std::string username;
  std::string password;
};

// The account of the logged-in user.
struct User {
  std::string id;
  std::string username;
  std::string role;
  std::optional<std::string> created_at;
  std::optional<bool> is_admin;
};

// The answer to a successful login.
struct LoginResponse {
  std::string token;
  User user;
};

template <>
struct RecordSchema<LoginRequest> {
  static constexpr std::string_view name = "LoginRequest";
  static constexpr auto members = std::make_tuple(required_member("username", &LoginRequest::username),
                                                  required_member("password", &LoginRequest::password));
};

template <>
struct RecordSchema<User> {
  static constexpr std::string_view name = "User";
  static constexpr auto members =
      std::make_tuple(required_member("id", &User::id), required_member("username", &User::username),
                      required_member("role", &User::role), optional_member("createdAt", &User::created_at),
                      optional_member("isAdmin", &User::is_admin));
};

template <>
struct RecordSchema<LoginResponse> {
  static constexpr std::string_view name = "LoginResponse";
  static constexpr auto members =
      std::make_tuple(required_member("token", &LoginResponse::token), required_member("user", &LoginResponse::user));
};

// Exchanges `username` and `password` (sent unchanged) for a token: POST
// "/api/auth/login" on the base URL of `client`, never with a credential header, nothing
// logged. Fails with `http` (not sent or no answer), `json` (a 2xx answer that is not a
// LoginResponse, an empty one included), or `login_failed` with the server's "message"
// or the whole body for any other status, 401 and 403 included, and with a text of its
// own for a token that is empty or holds a control character or white space.
ApiResult<LoginResponse> login(const ApiClient& client, std::string_view username, std::string_view password);

// POST "/api/auth/logout" and POST "/api/auth/verify", both without a body.
Call<nlohmann::json> logout();
Call<nlohmann::json> verify();

}  // namespace vaxtel::api
