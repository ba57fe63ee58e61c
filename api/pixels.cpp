// Tracking pixels: the five calls.
#include "api/pixels.hpp"

namespace vaxtel::api {

// Same shape as list_links: "page" then "pageSize" and no other filter.
Call<nlohmann::json> list_pixels(const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  return {{.path = "/api/pixels", .query = std::move(pairs)}};
}

// The single entry in ids fills the one "{}" in the path.
Call<nlohmann::json> get_pixel(std::string_view id) { return {{.path = "/api/pixels/{}", .ids = {std::string(id)}}}; }

Call<nlohmann::json> create_pixel(const CreatePixelRequest& pixel) {
  // Create posts to the collection path, update to one pixel's path; the body text comes from
  // json_text.
  return {{.method = Method::post, .path = "/api/pixels", .body = json_text(pixel)}};
}

Call<nlohmann::json> update_pixel(std::string_view id, const UpdatePixelRequest& changes) {
  // Posts to the same path get_pixel reads; the method and body tell them apart.
  return {{.method = Method::post, .path = "/api/pixels/{}", .ids = {std::string(id)}, .body = json_text(changes)}};
}

Call<void> delete_pixel(std::string_view id) {
  // DELETE on that same path, typed Call<void>.
  return {{.method = Method::delete_, .path = "/api/pixels/{}", .ids = {std::string(id)}}};
}

}  // namespace vaxtel::api
