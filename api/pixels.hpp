#pragma once
// Tracking pixels: the request bodies, and one call per request under "/api/pixels";
// answers are untyped JSON values.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// A new tracking pixel, optionally owned by a team.
struct CreatePixelRequest {
  std::string name;
  std::string slug;
  std::optional<std::string> team_id;
  bool operator==(const CreatePixelRequest&) const = default;
};

// The members of a pixel to change; absent ones stay as they are.
struct UpdatePixelRequest {
  std::optional<std::string> name;
  std::optional<std::string> slug;
  bool operator==(const UpdatePixelRequest&) const = default;
};

template <>
struct RecordSchema<CreatePixelRequest> {
  static constexpr std::string_view name = "CreatePixelRequest";
  static constexpr auto members = std::make_tuple(required_member("name", &CreatePixelRequest::name),
                                                  required_member("slug", &CreatePixelRequest::slug),
                                                  optional_member("teamId", &CreatePixelRequest::team_id));
};

template <>
struct RecordSchema<UpdatePixelRequest> {
  static constexpr std::string_view name = "UpdatePixelRequest";
  static constexpr auto members = std::make_tuple(optional_member("name", &UpdatePixelRequest::name),
                                                  optional_member("slug", &UpdatePixelRequest::slug));
};

// GET "/api/pixels" with "page" and "pageSize".
Call<nlohmann::json> list_pixels(const Paging& paging);
// GET "/api/pixels/{id}".
Call<nlohmann::json> get_pixel(std::string_view id);
// POST "/api/pixels" with `pixel` (an absent team left out).
Call<nlohmann::json> create_pixel(const CreatePixelRequest& pixel);
// POST "/api/pixels/{id}" with `changes` (absent members left out; none gives {}).
Call<nlohmann::json> update_pixel(std::string_view id, const UpdatePixelRequest& changes);
// DELETE "/api/pixels/{id}".
Call<void> delete_pixel(std::string_view id);

}  // namespace vaxtel::api
