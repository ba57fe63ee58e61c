// The root command, the top-level command table and the reading of a parse into `Cli`.
#include "cli/definition.hpp"

#include <string>
#include <utility>

#include "cli/error.hpp"
#include "api/version.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::Matches;
using argparse::ReadError;

namespace {

constexpr const char* k_root_about = "CLI for self-hosted Vaxtel analytics instances";

std::string root_after_help() {
  return "Getting started:\n"
         "  vaxtel auth login --url " +
         std::string(k_example_server_url) +
         "\n"
         "  vaxtel websites list\n"
         "  vaxtel stats summary -w <website-id>\n"
         "  vaxtel track \"page_view\" -w <website-id> --url /hello\n"
         "  vaxtel today\n";
}

constexpr const char* k_websites_examples =
    "Examples:\n"
    "  vaxtel websites list\n"
    "  vaxtel websites get <id>\n"
    "  vaxtel websites create --name \"My Site\" --domain example.com\n";

constexpr const char* k_stats_examples =
    "Examples:\n"
    "  vaxtel stats summary\n"
    "  vaxtel stats active\n"
    "  vaxtel stats metrics --type path\n"
    "  vaxtel stats breakdown --type browser\n";

constexpr const char* k_boards_examples =
    "Examples:\n"
    "  vaxtel boards list\n"
    "  vaxtel boards components                 # discover the available widgets\n"
    "  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > b.json\n"
    "  vaxtel boards create --body @b.json\n";

constexpr const char* k_track_examples =
    "Examples:\n"
    "  vaxtel track \"button_click\" -w <website-id> --data '{\"key\":\"val\"}'\n"
    "  vaxtel track \"page_view\" --url /pricing\n";

constexpr const char* k_batch_examples = "Examples:\n  vaxtel batch --file events.json\n";

// A command group: its builder adds the subcommands; a group requires one of them and
// shows its help when given bare.
Command group(std::string name, std::string about, Command (*build)(Command), std::string after_help = {}) {
  Command command = build(Command(std::move(name)));
  command.require_subcommand().help_when_bare().about(std::move(about)).after_help(std::move(after_help));
  return command;
}

// A command with arguments of its own and no subcommands.
Command leaf(std::string name, std::string about, Command (*build)(Command), std::string after_help = {}) {
  Command command = build(Command(std::move(name)));
  command.about(std::move(about)).after_help(std::move(after_help));
  return command;
}

template <class Alternative, class Record>
Result<Commands, ReadError> wrap(Result<Record, ReadError> read) {
  if (!read) return std::move(read).error();
  return Commands{Alternative{std::move(*read)}};
}

}  // namespace

Command build_commands(Command root) {
  root.subcommand(Command("dashboard").about("Quick dashboard overview for the default website"))
      .subcommand(Command("today").about("Today's stats snapshot for the default website"))
      .subcommand(Command("health").about("Check if the Vaxtel instance is reachable"))
      .subcommand(group("auth", "Authentication: login, logout, verify", build_auth_commands))
      .subcommand(group("config", "Manage CLI configuration", build_config_commands))
      .subcommand(build_me_commands(Command("me")).about("Current user profile and account"))
      .subcommand(group("websites", "Website management", build_websites_commands, k_websites_examples))
      .subcommand(group("stats", "Website analytics and statistics", build_stats_commands, k_stats_examples))
      .subcommand(group("events", "Event tracking data", build_events_commands))
      .subcommand(group("sessions", "Session analytics", build_sessions_commands))
      .subcommand(group("replays", "Session replays (list recordings + playback links)", build_replays_commands))
      .subcommand(group("users", "User management (admin)", build_users_commands))
      .subcommand(group("teams", "Team management", build_teams_commands))
      .subcommand(group("reports", "Report management and generation", build_reports_commands))
      .subcommand(group("segments", "Segment management", build_segments_commands))
      .subcommand(group("boards", "Custom dashboards (boards) \xE2\x80\x94 list, build, and discover widgets",
                        build_boards_commands, k_boards_examples))
      .subcommand(group("links", "Short link management", build_links_commands))
      .subcommand(group("pixels", "Tracking pixel management", build_pixels_commands))
      .subcommand(leaf("track", "Send a tracking event", build_track_command, k_track_examples))
      .subcommand(leaf("batch", "Send batch tracking events from a file", build_batch_command, k_batch_examples))
      .subcommand(group("admin", "Admin operations", build_admin_commands))
      .subcommand(group("share", "Shared link access", build_share_commands))
      .subcommand(leaf("api", "Raw API requests", build_api_command));
  return root;
}

Command build_cli_command() {
  Command root("vaxtel");
  root.arg(Arg::option("url").env("VAXTEL_URL").global().help("Vaxtel instance URL"))
      .arg(Arg::option("token").env("VAXTEL_TOKEN").global().hidden().help("Authentication token"))
      .arg(Arg::option("api_key").env("VAXTEL_API_KEY").global().hidden().help("API key for authentication"))
      .arg(Arg::option("website").short_name('w').env("VAXTEL_WEBSITE").global().help("Default website ID"))
      .arg(Arg::flag("json").global().help("Output as JSON"))
      .arg(Arg::flag("verbose").global().help("Enable verbose/debug output"))
      .arg(Arg::flag("no_color").global().help("Disable colored output"));
  root = build_commands(std::move(root));
  root.require_subcommand()
      .help_when_bare()
      .about(k_root_about)
      .version(std::string(k_version))
      .after_help(root_after_help());
  return root;
}

Result<Commands, ReadError> parse_commands(Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  const std::string& name = sub->name;
  Matches& m = sub->matches;
  if (name == "dashboard") return Commands{cmd::Dashboard{}};
  if (name == "today") return Commands{cmd::Today{}};
  if (name == "health") return Commands{cmd::Health{}};
  if (name == "auth") return wrap<cmd::Auth>(parse_auth_command(m));
  if (name == "config") return wrap<cmd::Config>(parse_config_command(m));
  if (name == "me") {
    cmd::Me me;
    if (auto chosen = m.subcommand_name(); chosen && is_me_command_name(*chosen)) {
      auto read = parse_me_command(m);
      if (!read) return read.error();
      me.command = std::move(*read);
    }
    return Commands{std::move(me)};
  }
  if (name == "websites") return wrap<cmd::Websites>(parse_websites_command(m));
  if (name == "stats") return wrap<cmd::Stats>(parse_stats_command(m));
  if (name == "events") return wrap<cmd::Events>(parse_events_command(m));
  if (name == "sessions") return wrap<cmd::Sessions>(parse_sessions_command(m));
  if (name == "replays") return wrap<cmd::Replays>(parse_replays_command(m));
  if (name == "users") return wrap<cmd::Users>(parse_users_command(m));
  if (name == "teams") return wrap<cmd::Teams>(parse_teams_command(m));
  if (name == "reports") return wrap<cmd::Reports>(parse_reports_command(m));
  if (name == "segments") return wrap<cmd::Segments>(parse_segments_command(m));
  if (name == "boards") return wrap<cmd::Boards>(parse_boards_command(m));
  if (name == "links") return wrap<cmd::Links>(parse_links_command(m));
  if (name == "pixels") return wrap<cmd::Pixels>(parse_pixels_command(m));
  if (name == "track") return wrap<cmd::Track>(parse_track_command(m));
  if (name == "batch") return wrap<cmd::Batch>(parse_batch_command(m));
  if (name == "admin") return wrap<cmd::Admin>(parse_admin_command(m));
  if (name == "share") return wrap<cmd::Share>(parse_share_command(m));
  if (name == "api") return wrap<cmd::Api>(parse_api_command(m));
  return argparse::invalid_subcommand_error(name);
}

Result<Cli, ReadError> parse_cli(Matches& matches) {
  Cli cli;
  cli.url = matches.take_text("url");
  cli.token = matches.take_text("token");
  cli.api_key = matches.take_text("api_key");
  cli.website = matches.take_text("website");
  auto json = argparse::require_flag(matches, "json");
  if (!json) return json.error();
  cli.json = *json;
  auto verbose = argparse::require_flag(matches, "verbose");
  if (!verbose) return verbose.error();
  cli.verbose = *verbose;
  auto no_color = argparse::require_flag(matches, "no_color");
  if (!no_color) return no_color.error();
  cli.no_color = *no_color;
  auto command = parse_commands(matches);
  if (!command) return command.error();
  cli.command = std::move(*command);
  return cli;
}

}  // namespace vaxtel::cli
