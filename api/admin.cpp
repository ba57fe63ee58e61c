// Administration: the server's health, the server-wide lists, the configuration and the
// public share lookup.
#include "api/admin.hpp"

namespace vaxtel::api {

// Credential::none makes `prepare` skip the request line and the credential step, so a client
// built by `new_client` without a token can still ask.
Call<HeartbeatResponse> heartbeat() { return {{.path = "/api/heartbeat", .credential = Credential::none}}; }

Call<ShareResponse> get_public_share(std::string_view slug) {
  return {{.path = "/api/share/{}", .ids = {std::string(slug)}, .credential = Credential::none}};
}

// Pairs go out in the order they are added: "search" (only when given) first, then the paging
// pairs.
Call<nlohmann::json> admin_users(const Paging& paging, const std::optional<std::string>& search) {
  QueryPairs pairs;
  add_pair(pairs, "search", search);
  add_paging(pairs, paging);
  return {{.path = "/api/admin/users", .query = std::move(pairs)}};
}

// The teams and websites lists take no search, so their query is the paging pairs alone.
Call<nlohmann::json> admin_teams(const Paging& paging) {
  return {{.path = "/api/admin/teams", .query = paging_pairs(paging)}};
}

Call<nlohmann::json> admin_websites(const Paging& paging) {
  return {{.path = "/api/admin/websites", .query = paging_pairs(paging)}};
}

Call<nlohmann::json> server_config() { return {{.path = "/api/config", .credential = Credential::none}}; }

}  // namespace vaxtel::api
