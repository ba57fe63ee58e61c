// Short links: the five calls.
#include "api/links.hpp"

namespace vaxtel::api {

// Paging goes in as query pairs in the order add_paging appends them, "page" then "pageSize"; with
// Paging's defaults that is page=1 and pageSize=25.
Call<nlohmann::json> list_links(const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  return {{.path = "/api/links", .query = std::move(pairs)}};
}

// The id goes into ids, not into the path text, so the "{}" placeholder is filled by the call
// layer rather than here.
Call<nlohmann::json> get_link(std::string_view id) { return {{.path = "/api/links/{}", .ids = {std::string(id)}}}; }

Call<nlohmann::json> create_link(const CreateLinkRequest& link) {
  return {{.method = Method::post, .path = "/api/links", .body = json_text(link)}};
}

Call<nlohmann::json> update_link(std::string_view id, const UpdateLinkRequest& changes) {
  // Posts to the same path get_link reads; only the method and the body tell the two apart.
  return {{.method = Method::post, .path = "/api/links/{}", .ids = {std::string(id)}, .body = json_text(changes)}};
}

Call<void> delete_link(std::string_view id) {
  // DELETE on the same path; the call is typed Call<void>, so no answer value is built here.
  return {{.method = Method::delete_, .path = "/api/links/{}", .ids = {std::string(id)}}};
}

}  // namespace vaxtel::api
