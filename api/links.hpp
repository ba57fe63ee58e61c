#pragma once
// Short links: records that send a slug to a target URL, optionally owned by a team. The
// request bodies, and one call per request under "/api/links"; answers are untyped JSON
// values.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"

namespace vaxtel::api {

// A new short link; `url` is where it leads.
struct CreateLinkRequest {
  std::string name;
  std::string url;
  std::string slug;
  std::optional<std::string> team_id;
  bool operator==(const CreateLinkRequest&) const = default;
};

// The members of a short link to change; absent ones stay as they are.
struct UpdateLinkRequest {
  std::optional<std::string> name;
  std::optional<std::string> url;
  std::optional<std::string> slug;
  bool operator==(const UpdateLinkRequest&) const = default;
};

template <>
struct RecordSchema<CreateLinkRequest> {
  static constexpr std::string_view name = "CreateLinkRequest";
  static constexpr auto members = std::make_tuple(
      required_member("name", &CreateLinkRequest::name), required_member("url", &CreateLinkRequest::url),
      required_member("slug", &CreateLinkRequest::slug), optional_member("teamId", &CreateLinkRequest::team_id));
};

template <>
struct RecordSchema<UpdateLinkRequest> {
  static constexpr std::string_view name = "UpdateLinkRequest";
  static constexpr auto members = std::make_tuple(optional_member("name", &UpdateLinkRequest::name),
                                                  optional_member("url", &UpdateLinkRequest::url),
                                                  optional_member("slug", &UpdateLinkRequest::slug));
};

// GET "/api/links" with "page" and "pageSize".
Call<nlohmann::json> list_links(const Paging& paging);
// GET "/api/links/{id}".
Call<nlohmann::json> get_link(std::string_view id);
// POST "/api/links" with `link` (an absent team left out).
Call<nlohmann::json> create_link(const CreateLinkRequest& link);
// POST "/api/links/{id}" with `changes` (absent members left out; none gives {}).
Call<nlohmann::json> update_link(std::string_view id, const UpdateLinkRequest& changes);
// DELETE "/api/links/{id}".
Call<void> delete_link(std::string_view id);

}  // namespace vaxtel::api
