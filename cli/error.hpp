#pragma once
// CliError: how every command, resolution and the dispatcher fail, the text the user sees
// at the end of a failed run, and the one place where other error types become it.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "api/api_error.hpp"
#include "api/result.hpp"
#include "cli/config.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

class Output;

// The server URL the help and the error texts show as an example.
inline constexpr std::string_view k_example_server_url = "https://analytics.example.com";

class CliError {
 public:
  // A failed call of the client library, shown with the ApiError's own text (one line).
  struct Api {
    api::ApiError error;
    // Same kind and same text for the user.
    bool operator==(const Api& other) const {
      return error.kind == other.error.kind && error.to_string() == other.error.to_string();
    }
  };
  // No credential found anywhere: the long help on setting one up.
  struct NotAuthenticated {
    bool operator==(const NotAuthenticated&) const = default;
  };
  // No server URL found anywhere.
  struct NoUrl {
    bool operator==(const NoUrl&) const = default;
  };
  // No website id found anywhere.
  struct NoWebsite {
    bool operator==(const NoWebsite&) const = default;
  };
  // The configuration file could not be read or written; `text` follows "Config error: ".
  struct Config {
    std::string text;
    bool operator==(const Config&) const = default;
  };
  // Any other failure; `text` is the whole message, one line (outside values in it as
  // they are: the human report escapes it as one line).
  struct Other {
    std::string text;
    bool operator==(const Other&) const = default;
  };
  // A failure the command has already reported itself; nothing more is printed.
  struct Reported {
    bool operator==(const Reported&) const = default;
  };

  using Variant = std::variant<Api, NotAuthenticated, NoUrl, NoWebsite, Config, Other, Reported>;

  static CliError not_authenticated() { return CliError(NotAuthenticated{}); }
  static CliError no_url() { return CliError(NoUrl{}); }
  static CliError no_website() { return CliError(NoWebsite{}); }
  static CliError config(std::string text) { return CliError(Config{std::move(text)}); }
  static CliError other(std::string text) { return CliError(Other{std::move(text)}); }
  static CliError reported() { return CliError(Reported{}); }

  // The conversions from the error types of the modules below, so that their results
  // convert as they are returned: a client failure becomes Api unchanged, a configuration
  // file failure Config, a value argument failure Other.
  CliError(api::ApiError error) : m_value(Api{std::move(error)}) {}
  CliError(ConfigError error) : m_value(Config{std::move(error.text)}) {}
  CliError(ValueArgError error) : m_value(Other{std::move(error.text)}) {}

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(m_value);
  }
  // The payload of alternative `V`, or null when the error is another one.
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&m_value);
  }
  const Variant& value() const { return m_value; }

  bool operator==(const CliError&) const = default;

 private:
  explicit CliError(Variant value) : m_value(std::move(value)) {}

  Variant m_value;
};

// The message for the user: the ApiError's own text for Api, the exact texts of NotAuthenticated, NoUrl and NoWebsite (no
// final line end), "Config error: {text}", the bare text of Other, and the empty text for
// Reported. Cannot fail.
std::string cli_error_to_string(const CliError& error);

// The message of a run that ran out of memory.
inline constexpr std::string_view k_out_of_memory = "Out of memory";

// What standard error says when standard output lost what a run told there.
inline constexpr std::string_view k_standard_output_lost = "Cannot write to standard output";

// The final report of a failed run: in Json mode the compact object {"error": message} and
// a line end on `out`'s standard output (the message as it is, JSON-escaped); in Human mode
// the message in red on its standard error, escaped for the terminal: Api and Other as one
// line (a line feed in a server's message shows as "\n"), the program's own texts over
// several lines (NotAuthenticated, NoUrl, NoWebsite, Config) with their layout kept.
// Reported prints nothing in either mode. In Json mode, when `out`'s standard output has
// lost anything (the report itself, or the answer a Reported failure printed), the failure
// would go untold there: k_standard_output_lost in red on its standard error instead.
void report_error(const CliError& error, Output& out);

}  // namespace vaxtel::cli
