// The reading and printing that reports and segments share.
#include "cli/commands/saved_objects.hpp"

#include <utility>

#include "cli/value_args.hpp"

namespace vaxtel::cli {

// With no body, the result is a success holding an empty optional and nothing is read; otherwise
// parsing goes through read_json_arg with the same prefix the reports and segments runners use.
Result<std::optional<nlohmann::json>, CliError> read_parameters(const std::optional<std::string>& body, Context& ctx) {
  if (!body) return std::optional<nlohmann::json>();
  auto parsed = read_json_arg(*body, "Invalid JSON body: ", ctx.in.get());
  if (!parsed) return std::move(parsed).error();
  return std::optional<nlohmann::json>(std::move(*parsed));
}

// A failed answer is returned before anything is printed, so an error never leaves half a view
// behind.
Result<void, CliError> show_saved(Context& ctx, std::string_view heading, Result<nlohmann::json, CliError> answer) {
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.out.print_json(*answer);
    return {};
  }
  ctx.out.print_heading(heading);
  ctx.out.print_field("ID", string_cell(*answer, "id"));
  ctx.out.print_field("Name", string_cell(*answer, "name"));
  ctx.out.print_field("Type", string_cell(*answer, "type"));
  // Unlike ID, Name and Type, which always print a line, Created is left out entirely when the
  // member is missing or not a string; a numeric timestamp, for example, prints no Created line.
  if (const auto created = answer->find("createdAt"); created != answer->end() && created->is_string()) {
    ctx.out.print_field("Created", created->get<std::string>());
  }
  return {};
}

Result<void, CliError> show_change(Context& ctx, std::string_view success, ChangeLines lines,
                                   Result<nlohmann::json, CliError> answer) {
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.out.print_json(*answer);
    return {};
  }
  ctx.out.print_success(success);
  ctx.out.print_field("ID", string_cell(*answer, "id"));
  // The Name line appears only for ChangeLines::id_and_name.
  if (lines == ChangeLines::id_and_name) ctx.out.print_field("Name", string_cell(*answer, "name"));
  return {};
}

// The call answers with no value, so the JSON result is built from the id the user typed.
Result<void, CliError> show_deletion(Context& ctx, std::string_view success, std::string_view id,
                                     Result<void, CliError> sent) {
  if (!sent) return std::move(sent).error();
  if (ctx.json()) {
    ctx.out.print_json(deletion_result(id));
  } else {
    ctx.out.print_success(success);
  }
  return {};
}

}  // namespace vaxtel::cli
