// The command context's checked accessors, the showing of results and the time range.
#include "cli/context.hpp"

namespace vaxtel::cli {

// Hands out what the dispatcher resolved, stopping the program through result_misuse when a
// command asks for what its declaration did not require. The show methods give the template show a
// call and a rendering lambda: show sends the call and, under --json, prints the answer instead of
// calling the lambda. Answers already had choose between JSON and the success line here.
const api::ApiClient& Context::client() const {
  if (!client_if_resolved) result_misuse("a command asked for a client its declaration did not require");
  return *client_if_resolved;
}

const std::string& Context::website() const {
  if (!website_if_resolved) result_misuse("a command asked for a website id its declaration did not require");
  return *website_if_resolved;
}

Result<void, CliError> Context::show_list(const api::Call<nlohmann::json>& call, std::string_view heading,
                                          const std::vector<Member>& columns, const ListForm& form) const {
  // The lambda takes a JsonDocument, so show hands print_list the answer kept as its checked text
  // rather than a built value.
  return show(call, [&](Output& output, const api::JsonDocument& answer) {
    output.print_list(heading, columns, answer, form);
  });
}

Result<void, CliError> Context::show_object(const api::Call<nlohmann::json>& call, std::string_view heading) const {
  // This lambda takes nlohmann::json, so show builds the value from the text-kept answer before
  // calling it.
  return show(call, [&](Output& output, const nlohmann::json& answer) {
    output.print(render_heading(heading, output.style()) + render_object_fields(answer, output.style()));
  });
}

void Context::show_change(const nlohmann::json& answer, std::string_view success,
                          const std::vector<Member>& fields) const {
  if (json()) {
    out.print_json(answer);
  } else {
    print_change(answer, success, fields);
  }
}

void Context::print_change(const nlohmann::json& answer, std::string_view success, const std::vector<Member>& fields,
                           std::initializer_list<std::string_view> values) const {
  out.print_success(success, values);
  out.print(render_fields(answer, fields, out.style()));
}

Result<void, CliError> Context::show_deletion(const api::Call<void>& call, std::string_view message,
                                              std::string_view id) const {
  // deletion_result(id) is what --json prints; `id` also fills the "{}" of `message`.
  return show_done(call, deletion_result(id), message, {id});
}

void Context::show_done(const nlohmann::json& result, std::string_view message,
                        std::initializer_list<std::string_view> values) const {
  if (json()) {
    out.print_json(result);
  } else {
    out.print_success(message, values);
  }
}

Result<void, CliError> Context::show_value(const api::Call<nlohmann::json>& call, std::string_view heading) const {
  return show(call, [&](Output& output, const nlohmann::json& answer) {
    output.print_heading(heading);
    output.print_value(answer);
  });
}

Result<void, CliError> Context::show_json(const api::Call<nlohmann::json>& call, std::string_view heading) const {
  // Taking a JsonDocument lets print_json write the answer's text as it came, in both modes.
  return show(call, [&](Output& output, const api::JsonDocument& answer) {
    output.print_heading(heading);
    output.print_json(answer);
  });
}

Result<api::TimeRange, CliError> Context::range(const std::optional<std::string>& start,
                                                const std::optional<std::string>& end,
                                                const std::optional<std::string>& period) const {
  // The clock comes from the context, so a run with a different `now` gets ranges relative to it.
  auto range = resolve_time_range(start, end, period, now);
  // A bad date option fails as an Other error carrying the date message.
  if (!range) return CliError::other(std::move(range).error());
  return std::move(*range);
}

}  // namespace vaxtel::cli
