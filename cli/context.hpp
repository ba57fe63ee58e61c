#pragma once
// Context: what every command runs with. The dispatcher fills it once per run with what
// the command's declaration asked to be resolved (client, website id), and the program's
// streams, clock, standard input and configuration.

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/client.hpp"
#include "api/json_document.hpp"
#include "api/json_records.hpp"
#include "api/query.hpp"
#include "cli/config.hpp"
#include "cli/dates.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "cli/stdin_stream.hpp"

namespace vaxtel::cli {

struct Context {
  Output& out;
  Input in;  // read with in.get()
  Config& config;
  std::filesystem::path config_file;
  Clock now = system_now;
  // Whether standard output is a terminal (bytes that would garble one are refused).
  bool stdout_is_terminal = false;
  // Set by the dispatcher when the command's declaration asks for them.
  std::optional<api::ApiClient> client_if_resolved;
  std::optional<std::string> website_if_resolved;

  // The resolved client, or the resolved website id. Asking for one the declaration did
  // not require is a broken invariant that stops the program (exit 101).
  const api::ApiClient& client() const;
  const std::string& website() const;

  bool json() const { return out.json(); }

  // Sends `call` with the client and gives its typed answer.
  template <class T>
  Result<T, CliError> send(api::Call<T> call) const {
    return api::send(client(), std::move(call));
  }

  // Sends all `calls` at once; each answer keeps its call's type.
  template <class... T>
  std::tuple<api::ApiResult<T>...> send_all(const api::Call<T>&... calls) const {
    return api::send_all(client(), calls...);
  }

  // Showing a result, each kind one way: with --json the answer (or the result) as pretty
  // JSON on standard output, otherwise a rendering for a person on standard error. Those
  // that send a call print nothing when it fails and return its error.

  // Sends `call` and prints its answer: with --json as it came (a typed record through
  // print_record), otherwise through `human(out, answer)`. An untyped answer is kept as
  // its checked text: --json writes it without building its value, and `human` gets the
  // text-kept answer when it takes one, else the value.
  template <class T, class Human>
  Result<void, CliError> show(const api::Call<T>& call, Human&& human) const {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      auto answer = send(as_document(call));
      if (!answer) return std::move(answer).error();
      if (json()) {
        out.print_json(*answer);
      } else if constexpr (std::is_invocable_v<Human&, Output&, const api::JsonDocument&>) {
        human(out, *answer);
      } else {
        human(out, answer->value());
      }
    } else {
      auto answer = send(call);
      if (!answer) return std::move(answer).error();
      if (json()) {
        print_record(*answer);
      } else {
        human(out, *answer);
      }
    }
    return {};
  }

  // An untyped call whose answer is kept as its text (see api::JsonDocument).
  static api::Call<api::JsonDocument> as_document(const api::Call<nlohmann::json>& call) { return {call.request}; }

  // A list: otherwise `heading` and the answer's rows as a table with `columns`, as `form`
  // says (see Output::print_list).
  Result<void, CliError> show_list(const api::Call<nlohmann::json>& call, std::string_view heading,
                                   const std::vector<Member>& columns, const ListForm& form = {}) const;

  // One object: otherwise `heading` and the field lines of `fields`, or, without `fields`,
  // of every member (see render_object_fields). A typed record's fields name the members
  // of its JSON.
  template <class T>
  Result<void, CliError> show_object(const api::Call<T>& call, std::string_view heading,
                                     const std::vector<Member>& fields) const {
    return show(call, [&](Output& output, const T& answer) {
      output.print(render_heading(heading, output.style()) + render_fields(as_value(answer), fields, output.style()));
    });
  }
  Result<void, CliError> show_object(const api::Call<nlohmann::json>& call, std::string_view heading) const;

  // A created or changed object: otherwise the green `success`, with `values` put in (see
  // fill_in), and the field lines of `fields`. The second form shows an answer already had.
  template <class T>
  Result<void, CliError> show_change(const api::Call<T>& call, std::string_view success,
                                     const std::vector<Member>& fields = {},
                                     std::initializer_list<std::string_view> values = {}) const {
    return show(call, [&](Output&, const T& answer) { print_change(as_value(answer), success, fields, values); });
  }
  void show_change(const nlohmann::json& answer, std::string_view success, const std::vector<Member>& fields) const;

  // A deletion: sends `call`, then shows {"deleted": true, "id": `id`} or `message`, whose
  // "{}" stands for `id`, as show_done does.
  Result<void, CliError> show_deletion(const api::Call<void>& call, std::string_view message,
                                       std::string_view id) const;

  // Another action whose answer says nothing: `result` with --json, else the green
  // `message` with `values` put in (see fill_in). The first form sends `call` first.
  template <class T>
  Result<void, CliError> show_done(const api::Call<T>& call, const nlohmann::json& result, std::string_view message,
                                   std::initializer_list<std::string_view> values = {}) const {
    auto sent = send(call);
    if (!sent) return std::move(sent).error();
    show_done(result, message, values);
    return {};
  }
  void show_done(const nlohmann::json& result, std::string_view message,
                 std::initializer_list<std::string_view> values = {}) const;

  // An answer of any shape: otherwise `heading` and the answer's human rendering (see
  // render_value).
  Result<void, CliError> show_value(const api::Call<nlohmann::json>& call, std::string_view heading) const;

  // An answer that is JSON for a person too: on standard output in both modes, a person
  // also getting `heading` before it.
  Result<void, CliError> show_json(const api::Call<nlohmann::json>& call, std::string_view heading) const;

  // The time range of a command's date options against `now` (see resolve_time_range).
  // Fails with the date message as Other.
  Result<api::TimeRange, CliError> range(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                         const std::optional<std::string>& period = std::nullopt) const;

  // A typed record as pretty JSON on standard output, members in declaration order and
  // absent ones as null.
  template <class T>
  void print_record(const T& record) const {
    out.print_json_text(api::record_to_pretty(record));
  }

 private:
  static const nlohmann::json& as_value(const nlohmann::json& answer) { return answer; }
  template <class T>
  static nlohmann::json as_value(const T& record) {
    return api::to_value(record);
  }
  void print_change(const nlohmann::json& answer, std::string_view success, const std::vector<Member>& fields,
                    std::initializer_list<std::string_view> values = {}) const;
};

}  // namespace vaxtel::cli
