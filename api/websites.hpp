#pragma once
// Websites: the server's website record, the bodies of a creation, an update and a
// transfer, the export answer, and the calls under "/api/websites".

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/json_records.hpp"
#include "api/me.hpp"
#include "api/query.hpp"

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

  // Reads the answer `body` as `decode` does, keeping the archive text where it lies: the
  // body's own buffer becomes `zip` (a text with escapes is decoded into a copy instead).
  static Result<ExportResponse, JsonError> from_body(std::string body);
};

struct CreateWebsiteRequest {
  std::string name;
  std::string domain;
  std::optional<std::string> share_id;
  std::optional<std::string> team_id;
};

// Only the members given are changed.
struct UpdateWebsiteRequest {
  std::optional<std::string> name;
  std::optional<std::string> domain;
  std::optional<std::string> share_id;
};

// The new owner: a user, a team, or as the server decides when neither is given.
struct TransferWebsiteRequest {
  std::optional<std::string> user_id;
  std::optional<std::string> team_id;
};

// The website list: a page, a search text ("query") and a sort order ("orderBy").
struct WebsitesQuery {
  ListQuery list;
  std::optional<std::string> order_by;
};

template <>
struct RecordSchema<Website> {
  static constexpr std::string_view name = "Website";
  static constexpr auto members = std::make_tuple(
      required_member("id", &Website::id), required_member("name", &Website::name),
      optional_member("domain", &Website::domain), optional_member("shareId", &Website::share_id),
      optional_member("userId", &Website::user_id), optional_member("teamId", &Website::team_id),
      optional_member("createdAt", &Website::created_at), optional_member("updatedAt", &Website::updated_at),
      optional_member("deletedAt", &Website::deleted_at), optional_member("resetAt", &Website::reset_at));
};

template <>
struct RecordSchema<ExportResponse> {
  static constexpr std::string_view name = "ExportResponse";
  static constexpr auto members = std::make_tuple(required_member("zip", &ExportResponse::zip));
};

template <>
struct RecordSchema<CreateWebsiteRequest> {
  static constexpr std::string_view name = "CreateWebsiteRequest";
  static constexpr auto members = std::make_tuple(required_member("name", &CreateWebsiteRequest::name),
                                                  required_member("domain", &CreateWebsiteRequest::domain),
                                                  optional_member("shareId", &CreateWebsiteRequest::share_id),
                                                  optional_member("teamId", &CreateWebsiteRequest::team_id));
};

template <>
struct RecordSchema<UpdateWebsiteRequest> {
  static constexpr std::string_view name = "UpdateWebsiteRequest";
  static constexpr auto members = std::make_tuple(optional_member("name", &UpdateWebsiteRequest::name),
                                                  optional_member("domain", &UpdateWebsiteRequest::domain),
                                                  optional_member("shareId", &UpdateWebsiteRequest::share_id));
};

template <>
struct RecordSchema<TransferWebsiteRequest> {
  static constexpr std::string_view name = "TransferWebsiteRequest";
  static constexpr auto members = std::make_tuple(optional_member("userId", &TransferWebsiteRequest::user_id),
                                                  optional_member("teamId", &TransferWebsiteRequest::team_id));
};

// Authenticated calls; every `id` is encoded as one path segment. Bodies are compact JSON
// with the members given, in declaration order ("{}" when none is).
//
// GET "/api/websites" with "page", "pageSize", then "query" and "orderBy" when given.
Call<nlohmann::json> list_websites(const WebsitesQuery& query);
// GET "/api/websites/{id}".
Call<Website> get_website(std::string_view id);
// POST "/api/websites" with `body`.
Call<Website> create_website(const CreateWebsiteRequest& body);
// POST "/api/websites/{id}" with `body`.
Call<Website> update_website(std::string_view id, const UpdateWebsiteRequest& body);
// DELETE "/api/websites/{id}"; the answer's body is not read.
Call<void> delete_website(std::string_view id);
// POST "/api/websites/{id}/reset" without a body; the answer must still be JSON.
Call<nlohmann::json> reset_website(std::string_view id);
// POST "/api/websites/{id}/transfer" with `body`.
Call<Website> transfer_website(std::string_view id, const TransferWebsiteRequest& body);
// GET "/api/websites/{id}/export" with "startAt" and "endAt".
Call<ExportResponse> export_website(std::string_view id, const TimeRange& range);
// GET "/api/websites/{id}/reports" with "page" and "pageSize".
Call<nlohmann::json> list_website_reports(std::string_view id, const Paging& paging);

}  // namespace vaxtel::api
