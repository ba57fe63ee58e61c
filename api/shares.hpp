#pragma once
// Share links: a website's public share links (list, create, revoke) and the answer to a
// public share lookup (the lookup itself is an administration call, in admin.hpp).

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// The website a share link opens and the token that grants it.
struct ShareResponse {
  std::optional<std::string> website_id;
  std::optional<std::string> token;
};

template <>
struct RecordSchema<ShareResponse> {
  static constexpr std::string_view name = "ShareResponse";
  static constexpr auto members = std::make_tuple(optional_member("websiteId", &ShareResponse::website_id),
                                                  optional_member("token", &ShareResponse::token));
};

// GET "/api/websites/{website_id}/shares" with "page" and "pageSize"; the answer as an
// untyped value, whatever its shape.
Call<nlohmann::json> list_shares(std::string_view website_id, const Paging& paging);

// POST "/api/websites/{website_id}/shares" with {"name": `name`}.
Call<nlohmann::json> create_share(std::string_view website_id, std::string_view name);

// DELETE "/api/share/id/{id}": `id` is the link's id, not its slug.
Call<void> delete_share(std::string_view id);

}  // namespace vaxtel::api
