#pragma once
// api: raw requests to any path of the server. Argument record and its declaration.

#include <optional>
#include <string>
#include <string_view>

#include "cli/group.hpp"

namespace vaxtel::cli::cmd {

// All as typed: the method is not checked, the path may be absolute, the body may be
// "@file" or "@-" and is read later.
struct Api {
  std::string method = "GET";
  std::string path;
  std::optional<std::string> body;
  bool operator==(const Api&) const = default;
};

}  // namespace vaxtel::cli::cmd

namespace vaxtel::cli {

// Sends the request the record describes (see api::request_raw: the credential only to the
// base URL's origin) and prints the answer as JSON on standard output, in either mode. The
// body is read first, "@-" from standard input. Fails with Other when the body cannot be
// read, or with Api (unknown method, body not JSON, transport, a status outside 200-299
// with the whole answer). Prints nothing on failure.
const Unit<cmd::Api>& describe(tag<cmd::Api>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<cmd::Api>) { return "api"; }

}  // namespace vaxtel::cli
