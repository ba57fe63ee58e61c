// The printing that short links and tracking pixels share.
#include "cli/commands/object_views.hpp"

#include <utility>

#include <fmt/format.h>

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// Every object is shown by its id first, "-" when it has none.
std::vector<MemberField> id_then(const std::vector<MemberField>& more) {
  // The ID row uses Shown::always, so an object without an id still shows "-" there; the view's
  // own fields follow in their given order.
  std::vector<MemberField> fields{{"ID", "id", Shown::always}};
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// The answer as JSON, or `human` when the run is not --json.
template <class Human>
Result<void, CliError> show(Context& ctx, Result<json, CliError> answer, Human human) {
  // A failed request is returned before anything is printed in either mode.
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.out.print_json(*answer);
  } else {
    human(*answer);
  }
  return {};
}

}  // namespace

Result<void, CliError> show_list(Context& ctx, const ObjectViews& views, const api::Call<json>& call) {
  // Lists delegate entirely to the context, with the view's heading and columns.
  return ctx.show_list(call, views.list_heading, views.columns);
}

Result<void, CliError> show_got(Context& ctx, const ObjectViews& views, Result<json, CliError> answer) {
  return show(ctx, std::move(answer), [&](const json& object) {
    const Style& style = ctx.out.style();
    // The heading is the noun alone, followed by the ID and the view's `got` fields.
    ctx.out.print(render_heading(views.noun, style) + render_member_fields(object, id_then(views.got), style));
  });
}

Result<void, CliError> show_created(Context& ctx, const ObjectViews& views, Result<json, CliError> answer) {
  return show(ctx, std::move(answer), [&](const json& object) {
    // The success line comes first, then the ID and the view's `created` fields.
    ctx.out.print_success(views.noun + " created");
    ctx.out.print(render_member_fields(object, id_then(views.created), ctx.out.style()));
  });
}

Result<void, CliError> show_updated(Context& ctx, const ObjectViews& views, Result<json, CliError> answer) {
  return show(ctx, std::move(answer), [&](const json& object) {
    ctx.out.print_success(views.noun + " updated");
    // An update shows only the ID row after its success line.
    ctx.out.print(render_member_fields(object, id_then({}), ctx.out.style()));
  });
}

Result<void, CliError> show_deleted(Context& ctx, const ObjectViews& views, std::string_view id,
                                    Result<void, CliError> sent) {
  // A failed send is passed through unchanged and nothing is printed.
  if (!sent) return sent;
  if (ctx.json()) {
    // JSON mode prints deletion_result for the id instead of the success line.
    ctx.out.print_json(deletion_result(id));
  } else {
    // The id is run through sanitize_for_terminal before it is placed after the noun.
    ctx.out.print_success(fmt::format("{} {} deleted", views.noun, sanitize_for_terminal(id, Keep::Nothing)));
  }
  return {};
}

}  // namespace vaxtel::cli
