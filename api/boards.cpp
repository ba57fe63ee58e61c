// The board requests.
#include "api/boards.hpp"

#include <string>

namespace vaxtel::api {

// `add_list_query` appends "page", "pageSize" and, when given, "query" to an empty list.
Call<nlohmann::json> list_boards(const ListQuery& query) {
  QueryPairs pairs;
  add_list_query(pairs, query);
  return {{.path = "/api/boards", .query = std::move(pairs)}};
}

Call<nlohmann::json> get_board(std::string_view id) { return {{.path = "/api/boards/{}", .ids = {std::string(id)}}}; }

Call<nlohmann::json> create_board(const nlohmann::json& document) {
  return {{.method = Method::post, .path = "/api/boards", .body = json_text(document)}};
}

// An update is a POST, not a PUT, on the same path as `get_board`; `prepare` encodes the id as one
// segment.
Call<nlohmann::json> update_board(std::string_view id, const nlohmann::json& document) {
  return {{.method = Method::post, .path = "/api/boards/{}", .ids = {std::string(id)}, .body = json_text(document)}};
}

// `Call<void>` sends the answer to `check_bodiless_response`, so its body is neither decoded nor
// logged.
Call<void> delete_board(std::string_view id) {
  return {{.method = Method::delete_, .path = "/api/boards/{}", .ids = {std::string(id)}}};
}

}  // namespace vaxtel::api
