// Resolution of the server URL, the credential and the website id.
#include "cli/settings.hpp"

#include "api/auth.hpp"
#include "api/utf8.hpp"

namespace vaxtel::cli {

namespace {

// The three sources of a setting, first that yields a value wins.
std::optional<std::string> first_of(const std::optional<std::string>& flag, const EnvLookup& env, const char* name,
                                    const std::optional<std::string>& stored) {
  if (flag) return flag;
  if (auto value = env_setting(env, name)) return value;
  return stored;
}

}  // namespace

std::optional<std::string> env_setting(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

Result<std::string, CliError> resolve_url(const std::optional<std::string>& flag, const Config& config,
                                          const EnvLookup& env) {
  auto url = first_of(flag, env, "VAXTEL_URL", config.url);
  if (!url) return Err{CliError::no_url()};
  return Ok{std::move(*url)};
}

Result<std::string, CliError> resolve_website_id(const std::optional<std::string>& flag, const Config& config,
                                                 const EnvLookup& env) {
  auto website = first_of(flag, env, "VAXTEL_WEBSITE", config.default_website_id);
  if (!website) return Err{CliError::no_website()};
  return Ok{std::move(*website)};
}

Result<api::ApiClient, CliError> build_client(const std::string& base_url, const Config& config,
                                              const std::optional<std::string>& token_flag,
                                              const std::optional<std::string>& api_key_flag, const EnvLookup& env,
                                              api::HttpSettings http) {
  // An API key from any source beats a token from any source.
  if (auto key = first_of(api_key_flag, env, "VAXTEL_API_KEY", config.api_key)) {
    return api::new_client_with_api_key(base_url, *key, http);
  }
  if (auto token = first_of(token_flag, env, "VAXTEL_TOKEN", config.token)) {
    return api::new_client_with_token(base_url, *token, http);
  }
  // Both are read even when the first is missing.
  const auto username = env_setting(env, "VAXTEL_USERNAME");
  const auto password = env_setting(env, "VAXTEL_PASSWORD");
  if (!username || !password) return Err{CliError::not_authenticated()};
  const api::ApiClient anonymous = api::new_client(base_url, http);
  auto login = api::login(anonymous, *username, *password);
  if (!login) return Err{CliError(std::move(login).error())};
  return api::new_client_with_token(base_url, login->token, http);
}

}  // namespace vaxtel::cli
