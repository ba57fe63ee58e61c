// Share links: the three authenticated calls.
#include "api/shares.hpp"

namespace vaxtel::api {

Call<nlohmann::json> list_shares(std::string_view website_id, const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  // The query starts empty, so it holds only the paging pairs.
  return {{.path = "/api/websites/{}/shares", .ids = {std::string(website_id)}, .query = std::move(pairs)}};
}

Call<nlohmann::json> create_share(std::string_view website_id, std::string_view name) {
  // The body is a plain JSON object with a single "name" member, not a record with a schema.
  const nlohmann::json body = {{"name", name}};
  return {{.method = Method::post,
           .path = "/api/websites/{}/shares",
           .ids = {std::string(website_id)},
           .body = json_text(body)}};
}

Call<void> delete_share(std::string_view id) {
  // Revoking uses another root, "/api/share/id/", and its path carries no website id.
  return {{.method = Method::delete_, .path = "/api/share/id/{}", .ids = {std::string(id)}}};
}

}  // namespace vaxtel::api
