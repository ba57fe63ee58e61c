// The texts of CliError and the report of a failed run.
#include "cli/error.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/output.hpp"

namespace vaxtel::cli {

namespace {

// Overloaded merges the lambdas below into one visitor, so std::visit calls the lambda whose
// parameter matches the held alternative; the deduction guide after it lets the object be built
// from lambdas without naming their types.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Both {0} places take the same example URL, so the two export blocks always show the same server.
std::string not_authenticated_text() {
  return fmt::format(
      "Not authenticated.\n"
      "\n"
      "For agents / scripts (preferred):\n"
      "export VAXTEL_URL={0}\n"
      "export VAXTEL_API_KEY=<api-key>          # long-lived, generated in admin UI\n"
      "OR (username/password \xE2\x80\x94 auto-mints a JWT each run):\n"
      "export VAXTEL_URL={0}\n"
      "export VAXTEL_USERNAME=admin\n"
      "export VAXTEL_PASSWORD=<password>\n"
      "\n"
      "For interactive use:\n"
      "vaxtel auth login --url <url> --username <u> --password <p>",
      k_example_server_url);
}

std::string no_url_text() {
  return fmt::format(
      "No Vaxtel URL configured.\n"
      "Use --url, set VAXTEL_URL={}, or run `vaxtel auth login --url <url>`.",
      k_example_server_url);
}

// Unlike the two texts above it has no placeholder, so it stays a constant view and becomes a
// string only when shown.
constexpr std::string_view k_no_website_text =
    "No website ID.\n"
    "Use -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in "
    "~/.config/vaxtel/config.toml.";

}  // namespace

// Each alternative of CliError::Variant has one lambda here, and each returns std::string; an
// alternative added to the variant without a lambda fails to compile.
std::string cli_error_to_string(const CliError& error) {
  return std::visit(Overloaded{
                        [](const CliError::Api& e) { return e.error.to_string(); },
                        [](const CliError::NotAuthenticated&) { return not_authenticated_text(); },
                        [](const CliError::NoUrl&) { return no_url_text(); },
                        [](const CliError::NoWebsite&) { return std::string(k_no_website_text); },
                        [](const CliError::Config& e) { return "Config error: " + e.text; },
                        [](const CliError::Other& e) { return e.text; },
                        [](const CliError::Reported&) { return std::string(); },
                    },
                    error.value());
}

// In Json mode Reported prints no object but still has its flush checked, since the answer the
// command printed itself went to standard output and its loss must be told on standard error.
void report_error(const CliError& error, Output& out) {
  const bool reported = error.is<CliError::Reported>();
  if (out.json()) {
    if (!reported) out.out() << compact_json(nlohmann::json{{"error", cli_error_to_string(error)}}) << '\n';
    if (!out.out().flush().good()) out.print_error(k_standard_output_lost);
  } else if (reported) {
    // In Human mode a Reported failure ends here, with nothing printed.
    return;
  } else if (error.is<CliError::Api>() || error.is<CliError::Other>()) {
    // One line of our words around outside text (a server's message, an id, a path): a
    // line feed or tab in it is the outside text's, and would forge a line.
    out.print_error("{}", {cli_error_to_string(error)});
  } else {
    // Given whole rather than as the argument of "{}", so the multi-line layout of these texts is
    // kept.
    out.print_error(cli_error_to_string(error));
  }
}

}  // namespace vaxtel::cli
