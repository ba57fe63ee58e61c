// The dispatch: one function for every top-level command.
#include "cli/dispatch.hpp"

#include <optional>
#include <string>
#include <utility>

#include "cli/context.hpp"
#include "cli/settings.hpp"

namespace vaxtel::cli {

Result<void, CliError> run(Cli cli, Output& out, const Surroundings& around) {
  const EnvLookup& env = around.env;
  // The configuration is located and loaded before the command is even looked at, so a broken
  // configuration stops every command.
  auto config_file = config_path(env);
  if (!config_file) return std::move(config_file).error();
  auto loaded = load_config(*config_file);
  if (!loaded) return std::move(loaded).error();
  Config config = std::move(*loaded);
  Context context{.out = out,
                  .in = around.in,
                  .config = config,
                  .config_file = *config_file,
                  .now = around.now,
                  .stdout_is_terminal = around.stdout_is_terminal};

  return with_declaration(cli.command, [&](const auto& unit, const auto& record) -> Result<void, CliError> {
    if (auto checked = unit.check_first(record, context); !checked) return checked;
    // A command that declares no needs is treated as needing `k_needs_client`.
    const Needs needs = unit.needs(record).value_or(k_needs_client);
    if (needs.client != Need::no) {
      // URL resolution and client building are folded into one result, so a failure in either step
      // is handled the same way.
      auto client = [&]() -> Result<api::ApiClient, CliError> {
        auto url = resolve_url(cli.url, config, env);
        if (!url) return std::move(url).error();
        return build_client(*url, config, cli.token, cli.api_key, env);
      }();
      if (client) {
        context.client_if_resolved = std::move(*client);
      } else if (needs.client == Need::yes) {
        return std::move(client).error();
      }
    }
    if (needs.website != Need::no) {
      const std::optional<std::string>* own = unit.own_website(record);
      // The command's own website wins only when it holds a value, and an empty string counts as a
      // value. Otherwise the global `--website` is used.
      auto website = resolve_website_id(own != nullptr && *own ? *own : cli.website, config, env);
      if (website) {
        context.website_if_resolved = std::move(*website);
      } else if (needs.website == Need::yes) {
        return std::move(website).error();
      }
    }
    return unit.run(record, context);
  });
}

Result<void, CliError> run(Cli cli, Output& out, const EnvLookup& env) {
  // The other `Surroundings` fields keep their defaults.
  return run(std::move(cli), out, Surroundings{.env = env});
}

}  // namespace vaxtel::cli
