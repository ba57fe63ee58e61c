#pragma once
// Where the server URL, the credential and the website id come from: the command line,
// then the environment, then the configuration file.

#include <optional>
#include <string>

#include "api/client.hpp"
#include "api/result.hpp"
#include "cli/config.hpp"
#include "cli/error.hpp"

namespace vaxtel::cli {

// The value of variable `name` when it counts as a setting: set, valid UTF-8 and not empty.
std::optional<std::string> env_setting(const EnvLookup& env, const char* name);

// The server URL: `flag` (the --url value, an empty one included) when given, else
// VAXTEL_URL when it counts, else the stored `url` (an empty one included). Fails with
// NoUrl when none of them yields one.
Result<std::string, CliError> resolve_url(const std::optional<std::string>& flag, const Config& config,
                                          const EnvLookup& env = process_env);

// The website id: `flag` (-w/--website, or a command's own override) when given, else
// VAXTEL_WEBSITE when it counts, else the stored `default_website_id`. Fails with
// NoWebsite when none of them yields one.
Result<std::string, CliError> resolve_website_id(const std::optional<std::string>& flag, const Config& config,
                                                 const EnvLookup& env = process_env);

// A client for `base_url` carrying the first credential found: the API key (`api_key_flag`,
// then VAXTEL_API_KEY, then the stored `api_key`), else the token (`token_flag`, then
// VAXTEL_TOKEN, then the stored `token`), else a token from a login with VAXTEL_USERNAME and
// VAXTEL_PASSWORD when both count; the login runs on every call and its token is kept
// nowhere else. Fails with NotAuthenticated when none is found (nothing is sent), and with
// Api holding the login's error when the login fails. `http` is for tests.
Result<api::ApiClient, CliError> build_client(const std::string& base_url, const Config& config,
                                              const std::optional<std::string>& token_flag,
                                              const std::optional<std::string>& api_key_flag,
                                              const EnvLookup& env = process_env, api::HttpSettings http = {});

}  // namespace vaxtel::cli
