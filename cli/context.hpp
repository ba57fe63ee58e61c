#pragma once
// Context: what every command runs with. The dispatcher fills it once per run with what
// the command's declaration asked to be resolved (client, website id), and the program's
// streams, clock, standard input and configuration.

#include <filesystem>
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
#include "api/json_reader.hpp"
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

  // Sends `call` and prints its answer: with --json whole as pretty JSON on standard output,
  // otherwise through `human(out, answer)`. On failure nothing is printed.
  // The answer is kept as its checked text: --json writes it without building its value,
  // and `human` gets the text-kept answer when it takes one, else the value.
  template <class Human>
  Result<void, CliError> show(const api::Call<nlohmann::json>& call, Human&& human) const {
    auto answer = send(as_document(call));
    if (!answer) return std::move(answer).error();
    if (json()) {
      out.print_json(*answer);
    } else if constexpr (std::is_invocable_v<Human&, Output&, const api::JsonDocument&>) {
      human(out, *answer);
    } else {
      human(out, answer->value());
    }
    return {};
  }

  // An untyped call whose answer is kept as its text (see api::JsonDocument).
  static api::Call<api::JsonDocument> as_document(const api::Call<nlohmann::json>& call) {
    return {call.request};
  }

  // `show` for a list: otherwise `heading` and the answer's rows as a table with
  // `columns`, or the whole answer as JSON when it has none (see Output::print_list).
  Result<void, CliError> show_list(const api::Call<nlohmann::json>& call, std::string_view heading,
                                   const std::vector<Column>& columns) const;

  // `show` for an answer of any shape: otherwise `heading` and the answer's human rendering
  // (see render_value).
  Result<void, CliError> show_value(const api::Call<nlohmann::json>& call, std::string_view heading) const;

  // Sends the deletion `call`, then prints `result` with --json, else the green `message`.
  // On failure nothing is printed.
  Result<void, CliError> show_deletion(const api::Call<void>& call, const nlohmann::json& result,
                                       std::string_view message) const;

  // The time range of a command's date options against `now` (see resolve_time_range).
  // Fails with the date message as Other.
  Result<api::TimeRange, CliError> range(const std::optional<std::string>& start,
                                         const std::optional<std::string>& end,
                                         const std::optional<std::string>& period = std::nullopt) const;

  // A typed record as pretty JSON on standard output, members in declaration order and
  // absent ones as null.
  template <class T>
  void print_record(const T& record) const {
    out.print_json_text(api::record_to_pretty(record));
  }
};

}  // namespace vaxtel::cli
