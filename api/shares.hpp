#pragma once
// Share links: the answer to a public share lookup.

#include <optional>
#include <string>
#include <tuple>

#include "api/json_reader.hpp"

namespace vaxtel::api {

// The website a share link opens and the token that grants it.
struct ShareResponse {
  std::optional<std::string> website_id;
  std::optional<std::string> token;
};

template <>
struct RecordSchema<ShareResponse> {
  static constexpr std::string_view name = "ShareResponse";
  static constexpr auto members = std::make_tuple(
      optional_member("websiteId", &ShareResponse::website_id),
      optional_member("token", &ShareResponse::token));
};

}  // namespace vaxtel::api
