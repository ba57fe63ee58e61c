#pragma once
// What the groups of plain server objects (short links, tracking pixels) print for their
// list, get, create, update and delete: each runner sends its one call and hands the
// answer here. With --json the answer as it came (a deletion's result object); otherwise
// headings, tables, field lines and success lines on standard error. A failed call is
// returned unchanged, with nothing printed.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/context.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli {

// The texts and members one kind of object is shown with.
struct ObjectViews {
  std::string list_heading;            // above the list table ("Links")
  std::vector<Column> columns;         // of the list table
  std::string noun;                    // heading of `get`; "{noun} created", "{noun} updated", "{noun} {id} deleted"
  // The lines after the "ID" line (which `get`, create and update always print): under
  // the heading of `get`, and under "{noun} created".
  std::vector<MemberField> got;
  std::vector<MemberField> created;
};

// The list's rows as a table, or the whole answer as JSON when it has none (see print_list);
// no pagination line.
Result<void, CliError> show_list(Context& ctx, const ObjectViews& views, const api::Call<nlohmann::json>& call);
Result<void, CliError> show_got(Context& ctx, const ObjectViews& views, Result<nlohmann::json, CliError> answer);
Result<void, CliError> show_created(Context& ctx, const ObjectViews& views, Result<nlohmann::json, CliError> answer);
// "{noun} updated" and the "ID" line.
Result<void, CliError> show_updated(Context& ctx, const ObjectViews& views, Result<nlohmann::json, CliError> answer);
// "{noun} {id} deleted", or the deletion result; `id` as the user typed it.
Result<void, CliError> show_deleted(Context& ctx, const ObjectViews& views, std::string_view id,
                                    Result<void, CliError> sent);

}  // namespace vaxtel::cli
