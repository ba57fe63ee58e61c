// Resolution of the server URL, the credential and the website id.
#include "settings.hpp"

#include "utf8.hpp"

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

}  // namespace vaxtel::cli
