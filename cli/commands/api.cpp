// api: raw requests.
#include "cli/commands/api.hpp"

#include <nlohmann/json.hpp>

#include "cli/context.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_api(const cmd::Api& args, Context& ctx) {
  std::optional<std::string> body;
  if (args.body) {
    // A failing read returns its error before any request is made, so nothing is sent. For "@-"
    // the body is read from ctx.in.
    auto read = read_value_arg(*args.body, ctx.in.get());
    if (!read) return std::move(read).error();
    body = std::move(*read);
  }
  // request_raw sets withheld_from only when it kept the credential from some origin.
  std::optional<api::Origin> withheld_from;
  auto answer = api::request_raw(ctx.client(), args.method, args.path, body, &withheld_from);
  // Without it the user would see only the other server's refusal, or ours, when another
  // server's redirect led back to it.
  if (withheld_from) {
    // Matching the configured origin means a foreign redirect led back to our own server;
    // otherwise the request went to another server. The warning is printed before the answer is
    // looked at.
    ctx.out.print_warning(withheld_from == ctx.client().origin()
                              ? "the credential was not sent to {}, since another server's redirect led there"
                              : "the credential was not sent to {}, which is not the configured server",
                          {api::origin_text(*withheld_from)});
  }
  if (!answer) return std::move(answer).error();
  // The answer is printed as JSON whatever the output mode.
  ctx.out.print_json(*answer);
  return {};
}

}  // namespace

const Unit<cmd::Api>& describe(tag<cmd::Api>) {
  static const Sub<cmd::Api> api = [] {
    Sub<cmd::Api> declared(command_name(tag<cmd::Api>{}), run_api);
    declared.about("Raw API requests")
        .needs(k_needs_client)
        .arg(opt("method", &cmd::Api::method).short_name('X').help("HTTP method (GET, POST, PUT, DELETE)"))
        .arg(pos("path", &cmd::Api::path).required().help("API path (e.g. /api/websites)"))
        .arg(opt("body", &cmd::Api::body).help("Request body (JSON string or @file.json)"));
    return declared;
  }();
  return api;
}

}  // namespace vaxtel::cli
