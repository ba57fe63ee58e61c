#pragma once
// Websites: the server's website record and the export answer.

#include <optional>
#include <string>
#include <tuple>

#include "api/json_reader.hpp"

namespace vaxtel::api {

// One tracked website. The dates are kept as the server writes them.
struct Website {
  std::string id;
  std::string name;
  std::optional<std::string> domain;
  std::optional<std::string> share_id;
  std::optional<std::string> user_id;
  std::optional<std::string> team_id;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> deleted_at;
  std::optional<std::string> reset_at;
};

// A website's data export: `zip` is the base64 text of a ZIP archive.
struct ExportResponse {
  std::string zip;
};

template <>
struct RecordSchema<Website> {
  static constexpr std::string_view name = "Website";
  static constexpr auto members = std::make_tuple(
      required_member("id", &Website::id), required_member("name", &Website::name),
      optional_member("domain", &Website::domain), optional_member("shareId", &Website::share_id),
      optional_member("userId", &Website::user_id), optional_member("teamId", &Website::team_id),
      optional_member("createdAt", &Website::created_at),
      optional_member("updatedAt", &Website::updated_at),
      optional_member("deletedAt", &Website::deleted_at),
      optional_member("resetAt", &Website::reset_at));
};

template <>
struct RecordSchema<ExportResponse> {
  static constexpr std::string_view name = "ExportResponse";
  static constexpr auto members = std::make_tuple(required_member("zip", &ExportResponse::zip));
};

}  // namespace vaxtel::api
