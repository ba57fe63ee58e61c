#pragma once
// Administration: the server's health answer and the request that asks for it, the
// server-wide lists of users, teams and websites, the server's configuration, and the
// public lookup of a share link.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"
#include "api/shares.hpp"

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

// GET "/api/heartbeat" without a credential (a client without one will do) and without a
// request line in the log; the answer is checked and logged as every answer is. Fails
// with `http`, `not_authenticated` (401, 403), `api` or `json` (no object with a boolean
// "ok").
Call<HeartbeatResponse> heartbeat();

// GET "/api/share/{slug}", the public data behind a share link: without a credential and
// without a request line in the log, as `heartbeat`. Fails with `http`,
// `not_authenticated` (401, 403), `api` or `json` (not a ShareResponse, an empty body
// included).
Call<ShareResponse> get_public_share(std::string_view slug);
// GET "/api/admin/users" with "search" when given, then "page" and "pageSize". Fails as
// `send` does, an empty 2xx body included.
Call<nlohmann::json> admin_users(const Paging& paging, const std::optional<std::string>& search = std::nullopt);
// GET "/api/admin/teams" and "/api/admin/websites" with "page" and "pageSize"; fail as
// `admin_users`.
Call<nlohmann::json> admin_teams(const Paging& paging);
Call<nlohmann::json> admin_websites(const Paging& paging);

// GET "/api/config" without a credential and without a request line in the log; the
// answer is checked and logged as every answer is. Fails as `admin_users`.
Call<nlohmann::json> server_config();

}  // namespace vaxtel::api
