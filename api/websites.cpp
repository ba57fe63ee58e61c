// The website calls, and the export answer read in place.

#include "api/websites.hpp"

#include <utility>

namespace vaxtel::api {

namespace {

// The export answer as it lies in its body, read by the same rules (and with the same
// messages) as ExportResponse.
struct ExportInPlace {
  JsonText zip;
};

}  // namespace

template <>
struct RecordSchema<ExportInPlace> {
  static constexpr std::string_view name = RecordSchema<ExportResponse>::name;
  static constexpr auto members = std::make_tuple(required_member("zip", &ExportInPlace::zip));
};

// Answers to export_website go through from_body.
static_assert(TakesBody<ExportResponse>);

Result<ExportResponse, JsonError> ExportResponse::from_body(std::string body) {
  auto found = decode<ExportInPlace>(body);
  if (!found) return std::move(found).error();
  ExportResponse answer;
  if (found->zip.decoded) {
    answer.zip = std::move(*found->zip.decoded);
    return answer;
  }
  // The text moves to the front of the buffer it is in; no second buffer is made.
  const std::string_view zip = found->zip.in_place;
  const auto offset = static_cast<std::size_t>(zip.data() - body.data());
  body.resize(offset + zip.size());
  body.erase(0, offset);
  answer.zip = std::move(body);
  return answer;
}

namespace {

Call<Website> website_call(Method method, std::string path, std::string_view id,
                           std::optional<std::string> body = std::nullopt) {
  return {{.method = method, .path = std::move(path), .ids = {std::string(id)}, .body = std::move(body)}};
}

}  // namespace

Call<nlohmann::json> list_websites(const WebsitesQuery& query) {
  QueryPairs pairs;
  add_list_query(pairs, query.list);
  add_pair(pairs, "orderBy", query.order_by);
  return {{.path = "/api/websites", .query = std::move(pairs)}};
}

Call<Website> get_website(std::string_view id) { return website_call(Method::get, "/api/websites/{}", id); }

Call<Website> create_website(const CreateWebsiteRequest& body) {
  return {{.method = Method::post, .path = "/api/websites", .body = json_text(body)}};
}

Call<Website> update_website(std::string_view id, const UpdateWebsiteRequest& body) {
  return website_call(Method::post, "/api/websites/{}", id, json_text(body));
}

Call<void> delete_website(std::string_view id) {
  return {{.method = Method::delete_, .path = "/api/websites/{}", .ids = {std::string(id)}}};
}

Call<nlohmann::json> reset_website(std::string_view id) {
  return {{.method = Method::post, .path = "/api/websites/{}/reset", .ids = {std::string(id)}}};
}

Call<Website> transfer_website(std::string_view id, const TransferWebsiteRequest& body) {
  return website_call(Method::post, "/api/websites/{}/transfer", id, json_text(body));
}

Call<ExportResponse> export_website(std::string_view id, const TimeRange& range) {
  QueryPairs pairs;
  add_range(pairs, range);
  return {{.path = "/api/websites/{}/export", .ids = {std::string(id)}, .query = std::move(pairs)}};
}

Call<nlohmann::json> list_website_reports(std::string_view id, const Paging& paging) {
  QueryPairs pairs;
  add_paging(pairs, paging);
  return {{.path = "/api/websites/{}/reports", .ids = {std::string(id)}, .query = std::move(pairs)}};
}

}  // namespace vaxtel::api
