// api: raw requests.
#include "cli/commands/api.hpp"

#include "cli/value_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

Command build_api_command(Command api) {
  api.arg(Arg::option("method").short_name('X').default_value("GET").help("HTTP method (GET, POST, PUT, DELETE)"))
      .arg(Arg::positional("path").required().help("API path (e.g. /api/websites)"))
      .arg(Arg::option("body").help("Request body (JSON string or @file.json)"));
  return api;
}

Result<cmd::Api, ReadError> parse_api_command(argparse::Matches& matches) {
  auto method = argparse::require_text(matches, "method");
  if (!method) return method.error();
  auto path = argparse::require_text(matches, "path");
  if (!path) return path.error();
  return cmd::Api{std::move(*method), std::move(*path), matches.take_text("body")};
}

Result<void, CliError> run_api_command(const cmd::Api& args, const api::ApiClient& client, Output& out,
                                       std::istream& stdin_stream) {
  std::optional<std::string> body;
  if (args.body) {
    auto read = read_value_arg(*args.body, stdin_stream);
    if (!read) return Err{CliError(std::move(read).error())};
    body = std::move(*read);
  }
  auto answer = api::request_raw(client, args.method, args.path, body);
  if (!answer) return Err{CliError(std::move(answer).error())};
  out.print_json(*answer);
  return {};
}

}  // namespace vaxtel::cli
