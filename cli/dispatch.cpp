// The arms of the top-level dispatch, in the order of the help.
#include "cli/dispatch.hpp"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/client.hpp"
#include "cli/commands/config_cmd.hpp"
#include "cli/settings.hpp"

namespace vaxtel::cli {

namespace {

// The failure of an arm whose command is not written yet, after its resolutions.
CliError not_available(std::string_view name) {
  return CliError::other(fmt::format("The '{}' command is not available yet", name));
}

// `boards components` and `boards scaffold` run without a server. The boards record has no
// subcommands yet, so every one of them needs the server for now.
bool boards_needs_server(const BoardsCommand&) { return true; }

class Dispatcher {
 public:
  Dispatcher(Cli& cli, Config& config, Output& out, const EnvLookup& env)
      : m_cli(cli),
        m_config(config),
        m_out(out),
        m_env(env),
        m_mode(cli.json ? OutputMode::Json : OutputMode::Human) {}

  Result<void, CliError> operator()(const cmd::Dashboard&) {
    return with_website(m_cli.website, [&](const api::ApiClient& client, const std::string& website_id) {
      return run_dashboard_command(client, website_id, m_mode, m_out);
    });
  }

  Result<void, CliError> operator()(const cmd::Today&) {
    return with_website(m_cli.website, [&](const api::ApiClient& client, const std::string& website_id) {
      return run_today_command(client, website_id, m_mode, m_out);
    });
  }

  // Its request carries no credential, but one must still be configured.
  Result<void, CliError> operator()(const cmd::Health&) {
    return with_client([&](const api::ApiClient& client) { return run_health_command(client, m_mode, m_out); });
  }

  // Only verify uses a client, so only verify resolves one: the other subcommands must not
  // send a login with VAXTEL_USERNAME and VAXTEL_PASSWORD for nothing. A failure to get it
  // is dropped, and verify reports the client missing.
  Result<void, CliError> operator()(const cmd::Auth& auth) {
    std::optional<api::ApiClient> client;
    if (std::holds_alternative<AuthVerify>(auth.command)) {
      if (auto built = need_client()) client = std::move(*built);
    }
    return run_auth_command(auth.command, client, m_config, config_path(m_env), m_mode, m_out);
  }

  Result<void, CliError> operator()(const cmd::Config& config) {
    return run_config_command(config.command, m_config, config_path(m_env), m_mode, m_out);
  }

  Result<void, CliError> operator()(const cmd::Me& me) {
    return with_client([&](const api::ApiClient& client) { return run_me_command(me.command, client, m_mode, m_out); });
  }

  Result<void, CliError> operator()(const cmd::Websites&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("websites"); });
  }

  Result<void, CliError> operator()(const cmd::Stats& stats) {
    return with_website(m_cli.website, [&](const api::ApiClient& client, const std::string& website_id) {
      return run_stats_command(client, stats.command, website_id, m_mode, m_out);
    });
  }

  Result<void, CliError> operator()(const cmd::Events& events) {
    return with_website(m_cli.website, [&](const api::ApiClient& client, const std::string& website_id) {
      return run_events_command(client, events.command, website_id, m_mode, m_out);
    });
  }

  Result<void, CliError> operator()(const cmd::Sessions&) {
    return with_website(m_cli.website, [&]([[maybe_unused]] const api::ApiClient& client,
                                           [[maybe_unused]] const std::string& website_id) {
      return not_available("sessions");
    });
  }

  Result<void, CliError> operator()(const cmd::Replays& replays) {
    return with_website(m_cli.website, [&](const api::ApiClient& client, const std::string& website_id) {
      return run_replays_command(client, replays.command, website_id, m_mode, m_out);
    });
  }

  Result<void, CliError> operator()(const cmd::Users&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("users"); });
  }

  Result<void, CliError> operator()(const cmd::Teams&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("teams"); });
  }

  // The website id is required by every reports and segments subcommand, also by those
  // whose requests don't carry it.
  Result<void, CliError> operator()(const cmd::Reports&) {
    return with_website(m_cli.website, [&]([[maybe_unused]] const api::ApiClient& client,
                                           [[maybe_unused]] const std::string& website_id) {
      return not_available("reports");
    });
  }

  Result<void, CliError> operator()(const cmd::Segments&) {
    return with_website(m_cli.website, [&]([[maybe_unused]] const api::ApiClient& client,
                                           [[maybe_unused]] const std::string& website_id) {
      return not_available("segments");
    });
  }

  // The subcommand decides, before anything is resolved, whether a server is needed; the
  // website id is optional for all of them.
  Result<void, CliError> operator()(const cmd::Boards& boards) {
    [[maybe_unused]] std::optional<api::ApiClient> client;
    if (boards_needs_server(boards.command)) {
      auto built = need_client();
      if (!built) return std::move(built).error();
      client = std::move(*built);
    }
    [[maybe_unused]] const auto website_id = optional_website(m_cli.website);
    return not_available("boards");
  }

  Result<void, CliError> operator()(const cmd::Links&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("links"); });
  }

  Result<void, CliError> operator()(const cmd::Pixels&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("pixels"); });
  }

  // Its own -w wins over the global one. Its request carries no credential, but one must
  // still be configured.
  Result<void, CliError> operator()(const cmd::Track& track) {
    return with_website(track.website ? track.website : m_cli.website,
                        [&](const api::ApiClient& client, const std::string& website_id) {
                          return run_track_command(track, client, website_id, m_mode, m_out);
                        });
  }

  Result<void, CliError> operator()(const cmd::Batch&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("batch"); });
  }

  Result<void, CliError> operator()(const cmd::Admin&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) { return not_available("admin"); });
  }

  // The website id is optional: only some share subcommands need it and say so themselves.
  Result<void, CliError> operator()(const cmd::Share&) {
    return with_client([&]([[maybe_unused]] const api::ApiClient& client) {
      [[maybe_unused]] const auto website_id = optional_website(m_cli.website);
      return not_available("share");
    });
  }

  // Its output is JSON in either mode.
  Result<void, CliError> operator()(const cmd::Api& raw) {
    return with_client([&](const api::ApiClient& client) { return run_api_command(raw, client, m_out); });
  }

 private:
  // The server URL, then a client carrying a credential (logging in when that takes it).
  Result<api::ApiClient, CliError> need_client() {
    auto url = resolve_url(m_cli.url, m_config, m_env);
    if (!url) return std::move(url).error();
    return build_client(*url, m_config, m_cli.token, m_cli.api_key, m_env);
  }

  std::optional<std::string> optional_website(const std::optional<std::string>& website_flag) {
    auto website = resolve_website_id(website_flag, m_config, m_env);
    if (!website) return std::nullopt;
    return std::move(*website);
  }

  // Runs `command` with a client, once URL and credentials are resolved.
  template <class F>
  Result<void, CliError> with_client(F command) {
    auto client = need_client();
    if (!client) return std::move(client).error();
    return command(*client);
  }

  // Runs `command` with a client and the website id `website_flag` resolves to, resolved
  // in that order.
  template <class F>
  Result<void, CliError> with_website(const std::optional<std::string>& website_flag, F command) {
    auto client = need_client();
    if (!client) return std::move(client).error();
    auto website = resolve_website_id(website_flag, m_config, m_env);
    if (!website) return std::move(website).error();
    return command(*client, *website);
  }

  Cli& m_cli;
  Config& m_config;
  Output& m_out;
  const EnvLookup& m_env;
  OutputMode m_mode;
};

}  // namespace

Result<void, CliError> run(Cli cli, Output& out, const EnvLookup& env) {
  auto loaded = load_config(config_path(env));
  if (!loaded) return CliError(std::move(loaded).error());
  Config config = std::move(*loaded);
  Dispatcher dispatcher(cli, config, out, env);
  return std::visit(dispatcher, cli.command);
}

}  // namespace vaxtel::cli
