// Tests of the top-level dispatch run in-process on every one of the 23 arms: what each
// resolves, in which order missing settings are reported, and the broken configuration
// file that stops them all.
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/dispatch.hpp"
#include "tests/support/env_lookup.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::cli {
namespace {

// What an arm resolves before its command runs.
enum class Resolves {
  Website,       // URL, client, website id
  Client,        // URL, client
  OptionalSite,  // URL, client; the website id only when there is one (boards, share)
  Nothing,       // auth tries URL and client but needs neither; config resolves nothing
};

struct Arm {
  std::string name;
  Commands command;
  Resolves needs;
};

std::vector<Arm> all_arms() {
  return {
      {"dashboard", cmd::Dashboard{}, Resolves::Website},
      {"today", cmd::Today{}, Resolves::Website},
      {"health", cmd::Health{}, Resolves::Client},
      {"auth", AuthCommand{AuthStatus{}}, Resolves::Nothing},
      {"config", ConfigCommand{ConfigGet{"url"}}, Resolves::Nothing},
      {"me", MeCommand{}, Resolves::Client},
      {"websites", WebsitesCommand{}, Resolves::Client},
      {"stats", StatsCommand{}, Resolves::Website},
      {"events", EventsCommand{}, Resolves::Website},
      {"sessions", SessionsCommand{}, Resolves::Website},
      {"replays", ReplaysCommand{}, Resolves::Website},
      {"users", UsersCommand{}, Resolves::Client},
      {"teams", TeamsCommand{}, Resolves::Client},
      {"reports", ReportsCommand{}, Resolves::Website},
      {"segments", SegmentsCommand{}, Resolves::Website},
      {"boards", BoardsCommand{}, Resolves::OptionalSite},
      {"links", LinksCommand{}, Resolves::Client},
      {"pixels", PixelsCommand{}, Resolves::Client},
      {"track", cmd::Track{.event_name = "ev"}, Resolves::Website},
      {"batch", cmd::Batch{.file = "events.json"}, Resolves::Client},
      {"admin", AdminCommand{}, Resolves::Client},
      {"share", ShareCommand{ShareGet{"s"}}, Resolves::OptionalSite},
      {"api", cmd::Api{.method = "GET", .path = "/api/me"}, Resolves::Client},
  };
}

class DispatchTest : public ::testing::Test {
 protected:
  // Runs `command` with the given global options; the environment holds only the
  // configuration folder and `vars`.
  Result<void, CliError> run_arm(Commands command, std::map<std::string, std::string> vars = {},
                                 std::optional<std::string> url = std::nullopt,
                                 std::optional<std::string> api_key = std::nullopt,
                                 std::optional<std::string> website = std::nullopt) {
    vars["XDG_CONFIG_HOME"] = home.config_home().string();
    Cli cli;
    cli.url = std::move(url);
    cli.api_key = std::move(api_key);
    cli.website = std::move(website);
    cli.command = std::move(command);
    out.str("");
    err.str("");
    Output output(out, err, Style(Colour::Off));
    return run(std::move(cli), output, test::env_of(std::move(vars)));
  }

  static std::string text_of(const Result<void, CliError>& result) {
    return result ? "<success>" : cli_error_to_string(result.error());
  }

  test::TestHome home;
  std::ostringstream out;
  std::ostringstream err;
};

// Whether an arm ran its command: it succeeded, or failed in a way no resolution
// fails (a command that talks to the server fails on the closed port 9 with the
// transport's text; one not written yet says so).
bool reached(const Result<void, CliError>& got) {
  if (got.ok()) return true;
  const CliError& error = got.error();
  if (error.is<CliError::NoUrl>() || error.is<CliError::NotAuthenticated>() || error.is<CliError::NoWebsite>() ||
      error.is<CliError::Config>()) {
    return false;
  }
  if (const auto* failed = error.get_if<CliError::Api>()) {
    return failed->error.kind == api::ApiErrorKind::http &&
           failed->error.to_string().starts_with("request to http://127.0.0.1:9/api/");
  }
  return true;
}

TEST_F(DispatchTest, NothingConfiguredReportsTheMissingUrlFirst) {
  for (const auto& arm : all_arms()) {
    SCOPED_TRACE(arm.name);
    const auto got = run_arm(arm.command);
    switch (arm.needs) {
      case Resolves::Nothing: EXPECT_TRUE(reached(got)) << text_of(got); break;
      default:
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), CliError::no_url());
        EXPECT_EQ(err.str(), "") << "run prints nothing of its own";
    }
  }
}

TEST_F(DispatchTest, UrlWithoutCredentialReportsNotAuthenticated) {
  for (const auto& arm : all_arms()) {
    SCOPED_TRACE(arm.name);
    const auto got = run_arm(arm.command, {{"VAXTEL_WEBSITE", "w"}}, "http://127.0.0.1:9");
    if (arm.needs == Resolves::Nothing) continue;
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), CliError::not_authenticated());
  }
}

TEST_F(DispatchTest, UrlAndCredentialWithoutWebsite) {
  for (const auto& arm : all_arms()) {
    SCOPED_TRACE(arm.name);
    const auto got = run_arm(arm.command, {}, "http://127.0.0.1:9", "key");
    if (arm.needs == Resolves::Website) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), CliError::no_website());
    } else {
      EXPECT_TRUE(reached(got)) << text_of(got);
    }
  }
}

TEST_F(DispatchTest, EverythingResolvedReachesEachCommand) {
  for (const auto& arm : all_arms()) {
    SCOPED_TRACE(arm.name);
    const auto got = run_arm(arm.command, {{"VAXTEL_URL", "http://127.0.0.1:9"}, {"VAXTEL_API_KEY", "k"}}, std::nullopt,
                             std::nullopt, "w1");
    if (arm.name == "config") {
      EXPECT_EQ(text_of(got), "<success>");
      EXPECT_EQ(out.str(), "(not set)\n");
    } else if (arm.name == "stats" || arm.name == "events") {
      // The command ran: its request for the resolved website found no server.
      ASSERT_FALSE(got.ok());
      const auto* failure = got.error().get_if<CliError::Api>();
      ASSERT_NE(failure, nullptr) << text_of(got);
      EXPECT_EQ(failure->error.kind, api::ApiErrorKind::http);
      EXPECT_NE(failure->error.message.find("http://127.0.0.1:9/api/websites/w1/"), std::string::npos)
          << failure->error.message;
    } else {
      EXPECT_TRUE(reached(got)) << text_of(got);
    }
  }
}

TEST_F(DispatchTest, TrackTakesItsOwnWebsiteFirst) {
  test::FakeServer server;
  server.on("POST", "/api/send")
      .with_body(R"({"type":"event","payload":{"website":"own","name":"ev"}})")
      .reply(200, "{}");
  server.on("POST", "/api/send")
      .with_body(R"({"type":"event","payload":{"website":"global","name":"ev"}})")
      .reply(200, "{}");
  const auto own = run_arm(cmd::Track{.event_name = "ev", .website = "own"}, {}, server.url(), "k", "global");
  EXPECT_EQ(text_of(own), "<success>");
  const auto global = run_arm(cmd::Track{.event_name = "ev"}, {}, server.url(), "k", "global");
  EXPECT_EQ(text_of(global), "<success>");
  server.verify();
}

TEST_F(DispatchTest, BrokenConfigurationFileStopsEveryArm) {
  test::write_file(home.config_home() / "vaxtel" / "config.toml", "url = [\n");
  for (const auto& arm : all_arms()) {
    SCOPED_TRACE(arm.name);
    const auto got = run_arm(arm.command, {}, "http://127.0.0.1:9", "k", "w");
    ASSERT_FALSE(got.ok());
    ASSERT_TRUE(got.error().is<CliError::Config>());
    EXPECT_TRUE(text_of(got).starts_with("Config error: TOML parse error at line ")) << text_of(got);
  }
}

TEST_F(DispatchTest, ConfigArmWritesTheFileItLoaded) {
  const auto set = run_arm(ConfigCommand{ConfigSet{"url", "https://a"}});
  ASSERT_TRUE(set.ok()) << text_of(set);
  EXPECT_EQ(test::read_file(home.config_home() / "vaxtel" / "config.toml"), "url = \"https://a\"\n");
  // The next run loads it: the URL is found, the credential is not.
  const auto stats = run_arm(StatsCommand{});
  EXPECT_EQ(text_of(stats), cli_error_to_string(CliError::not_authenticated()));
}

}  // namespace
}  // namespace vaxtel::cli
