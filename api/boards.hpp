#pragma once
// Boards: the server's custom dashboards, each an untyped JSON document (an id, a name, a
// type and its layout under "parameters"). Answers are untyped JSON values.

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/me.hpp"

namespace vaxtel::api {

// GET "/api/boards" with "page", "pageSize" and, when given, "query".
Call<nlohmann::json> list_boards(const ListQuery& query);

// GET "/api/boards/{id}".
Call<nlohmann::json> get_board(std::string_view id);

// POST "/api/boards" with `document` as it is (object members in sorted order).
Call<nlohmann::json> create_board(const nlohmann::json& document);

// POST "/api/boards/{id}" with `document` as it is: an update replaces the whole document.
Call<nlohmann::json> update_board(std::string_view id, const nlohmann::json& document);

// DELETE "/api/boards/{id}"; the answer's body is not read.
Call<void> delete_board(std::string_view id);

}  // namespace vaxtel::api
