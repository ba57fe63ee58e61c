// Tests of the settings resolution: the precedence of flag, environment and configuration
// file for the URL, the website id and the credential, and the login it may take.
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "api/log.hpp"
#include "cli/logging.hpp"
#include "cli/settings.hpp"
#include "tests/support/env_lookup.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::cli {
namespace {

using Env = std::map<std::string, std::string>;

using test::env_of;

// One resolution case: a flag value, the environment and the stored field.
struct SourceCase {
  std::string name;
  // nullopt means no flag was given; an empty string is a given flag and is treated as one.
  std::optional<std::string> flag;
  Env env;
  // Value from the configuration file; nullopt means the field is absent there, while an empty
  // string is present.
  std::optional<std::string> stored;
  std::optional<std::string> want;  // nullopt: the resolution fails
};

// The same table serves the URL and the website id, which follow the same three steps.
std::vector<SourceCase> source_cases(const std::string& variable) {
  // Rows run from the highest source down. A given flag, even an empty one, ends the search. An
  // environment variable counts only when it is non-empty and valid UTF-8. A stored value counts
  // exactly as written, even when it is empty or has spaces. The resolution fails only when all
  // three give nothing, and a variable under an unrelated name does not help.
  return {
      {"flag wins over everything", "flag", {{variable, "env"}}, "stored", "flag"},
      {"empty flag still wins", "", {{variable, "env"}}, "stored", ""},
      {"environment next", std::nullopt, {{variable, "env"}}, "stored", "env"},
      {"empty variable is passed over", std::nullopt, {{variable, ""}}, "stored", "stored"},
      {"non-UTF-8 variable is passed over", std::nullopt, {{variable, "e\xFFnv"}}, "stored", "stored"},
      {"stored value last", std::nullopt, {}, "stored", "stored"},
      {"empty stored value counts", std::nullopt, {}, "", ""},
      {"stored value is not trimmed", std::nullopt, {}, " x/ ", " x/ "},
      {"nothing anywhere", std::nullopt, {{"OTHER", "x"}}, std::nullopt, std::nullopt},
      {"empty variable and nothing stored", std::nullopt, {{variable, ""}}, std::nullopt, std::nullopt},
  };
}

// Each row of the shared table is checked against the URL resolution, with the stored side placed
// in Config::url and the variable named VAXTEL_URL.
TEST(ResolveUrl, FlagThenEnvironmentThenFile) {
  for (const auto& c : source_cases("VAXTEL_URL")) {
    SCOPED_TRACE(c.name);
    // Only the field under test is stored, so the other Config members play no part in the result.
    const auto got = resolve_url(c.flag, Config{.url = c.stored}, env_of(c.env));
    if (c.want) {
      ASSERT_TRUE(got.ok()) << cli_error_to_string(got.error());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok());
      // A missing URL must give exactly the no_url error and not some other failure.
      EXPECT_EQ(got.error(), CliError::no_url());
    }
  }
}

// Every setting except the URL is present, in the file and in the environment, and resolution must
// still fail with no_url: no other setting stands in for the URL.
TEST(ResolveUrl, IgnoresTheOtherSettings) {
  const Config config{.token = "t", .api_key = "k", .default_website_id = "w"};
  const auto got = resolve_url(std::nullopt, config, env_of({{"VAXTEL_WEBSITE", "w"}, {"VAXTEL_TOKEN", "t"}}));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), CliError::no_url());
}

TEST(ResolveWebsiteId, FlagThenEnvironmentThenFile) {
  for (const auto& c : source_cases("VAXTEL_WEBSITE")) {
    SCOPED_TRACE(c.name);
    // Same table, but the stored side is default_website_id and a missing value must give
    // no_website.
    const auto got = resolve_website_id(c.flag, Config{.default_website_id = c.stored}, env_of(c.env));
    if (c.want) {
      ASSERT_TRUE(got.ok()) << cli_error_to_string(got.error());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), CliError::no_website());
    }
  }
}

// What a built client carries, for comparing in one go.
struct Carried {
  // Must come back without the trailing slashes the tests add when building.
  std::string base_url;
  std::optional<std::string> token;
  std::optional<std::string> api_key;
  // The defaulted equality lets one EXPECT_EQ compare the URL and both credentials at once.
  bool operator==(const Carried&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Carried& c) {
  return os << "{" << c.base_url << ", token " << c.token.value_or("<none>") << ", key " << c.api_key.value_or("<none>")
            << "}";
}

// Reads the three accessors of the built client into one comparable value.
Carried carried(const api::ApiClient& client) { return {client.base_url(), client.token(), client.api_key()}; }

class BuildClientTest : public test::FakeServerTest {};

TEST_F(BuildClientTest, ApiKeyThenTokenEachFromFlagEnvironmentThenFile) {
  struct Case {
    std::string name;
    std::optional<std::string> token_flag;
    std::optional<std::string> key_flag;
    Env env;
    Config config;
    // At most one of want_token and want_key is set in any row, because a client ends up carrying
    // either a key or a token.
    std::optional<std::string> want_token;
    std::optional<std::string> want_key;
  };
  // These login variables appear only in the last row, which shows that a token stops a login from
  // happening.
  const Env login = {{"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pw"}};
  // The order of choice is key flag, key variable, stored key, then token flag, token variable,
  // stored token. Any key wins over every token, even an empty key from a flag or from the file.
  // An empty key variable is passed over, and the token is used instead.
  const std::vector<Case> cases = {
      {"key flag over everything",
       "tf",
       "kf",
       {{"VAXTEL_API_KEY", "ke"}, {"VAXTEL_TOKEN", "te"}},
       {.token = "ts", .api_key = "ks"},
       std::nullopt,
       "kf"},
      {"key from the environment over the token flag",
       "tf",
       std::nullopt,
       {{"VAXTEL_API_KEY", "ke"}},
       {},
       std::nullopt,
       "ke"},
      {"stored key over the token flag",
       "tf",
       std::nullopt,
       {{"VAXTEL_TOKEN", "te"}},
       {.api_key = "ks"},
       std::nullopt,
       "ks"},
      {"empty key flag selects an empty key", std::nullopt, "", {}, {.token = "ts"}, std::nullopt, ""},
      {"empty stored key selects an empty key", "tf", std::nullopt, {}, {.api_key = ""}, std::nullopt, ""},
      {"empty key variable is passed over",
       std::nullopt,
       std::nullopt,
       {{"VAXTEL_API_KEY", ""}},
       {.token = "ts"},
       "ts",
       std::nullopt},
      {"token flag over environment and file",
       "tf",
       std::nullopt,
       {{"VAXTEL_TOKEN", "te"}},
       {.token = "ts"},
       "tf",
       std::nullopt},
      {"token from the environment over the file",
       std::nullopt,
       std::nullopt,
       {{"VAXTEL_TOKEN", "te"}},
       {.token = "ts"},
       "te",
       std::nullopt},
      {"stored token", std::nullopt, std::nullopt, {}, {.token = "ts"}, "ts", std::nullopt},
      {"a token means no login", std::nullopt, std::nullopt, login, {.token = "ts"}, "ts", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The URL is given with "//" appended, yet the expected base_url is server.url() without it,
    // so building must strip trailing slashes.
    const auto got = build_client(server.url() + "//", c.config, c.token_flag, c.key_flag, env_of(c.env));
    ASSERT_TRUE(got.ok()) << cli_error_to_string(got.error());
    EXPECT_EQ(carried(*got), (Carried{server.url(), c.want_token, c.want_key}));
  }
  // Every row has a credential, so no row may reach the server, for a login or for anything else.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BuildClientTest, WithoutAnyCredentialFailsWithoutARequest) {
  // None of these environments has a usable credential. A login needs both a non-empty user name
  // and a non-empty password, and empty key and token variables count as absent.
  const std::vector<std::pair<std::string, Env>> cases = {
      {"nothing", {}},
      {"user name only", {{"VAXTEL_USERNAME", "admin"}}},
      {"password only", {{"VAXTEL_PASSWORD", "pw"}}},
      {"empty user name", {{"VAXTEL_USERNAME", ""}, {"VAXTEL_PASSWORD", "pw"}}},
      {"empty password", {{"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", ""}}},
      {"empty key and token variables", {{"VAXTEL_API_KEY", ""}, {"VAXTEL_TOKEN", ""}}},
  };
  for (const auto& [name, env] : cases) {
    SCOPED_TRACE(name);
    // The URL and website id are set to show that neither counts as a credential.
    const auto got = build_client(server.url(), Config{.url = "u", .default_website_id = "w"}, std::nullopt,
                                  std::nullopt, env_of(env));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), CliError::not_authenticated());
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BuildClientTest, LogsInAndLaterRequestsCarryTheToken) {
  server.on("POST", "/api/auth/login")
      .reply(200, R"({"token":"jwt-1","user":{"id":"u1","username":"admin","role":"admin"}})");
  // This route answers only when the request carries the Bearer token returned by the login.
  server.on("GET", "/api/me").with_header("Authorization", "Bearer jwt-1").reply(200, R"({"id":"u1"})");

  const auto client = build_client(server.url() + "/", Config{}, std::nullopt, std::nullopt,
                                   env_of({{"VAXTEL_USERNAME", "ad\"min"}, {"VAXTEL_PASSWORD", "p w\u00e9"}}));
  ASSERT_TRUE(client.ok()) << cli_error_to_string(client.error());
  EXPECT_EQ(carried(*client), (Carried{server.url(), "jwt-1", std::nullopt}));
  // This succeeds only if the request carries jwt-1, which proves that the login token stays on
  // the client.
  ASSERT_TRUE(api::send(*client, api::Call<nlohmann::json>{{.path = "/api/me"}}).ok());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/auth/login");
  // The body is parsed before comparing, so the escaping style does not matter here; the next line
  // checks member order on the raw text.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body),
            (nlohmann::json{{"username", "ad\"min"}, {"password", "p w\u00e9"}}));
  // Offset 1 is just past the opening brace, so the username member must come first.
  EXPECT_EQ(requests[0].body.find("\"username\""), 1u) << "username first: " << requests[0].body;
  // The login itself is sent with neither credential header.
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_FALSE(requests[0].has_header("x-vaxtel-api-key"));
}

TEST_F(BuildClientTest, LoginFailuresBecomeTheClientError) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  // A JSON message is placed after the "Login failed: " prefix, and a body that is not JSON is
  // shown as it is.
  const std::vector<Case> cases = {
      {"refused with a message", 401, R"({"message":"Invalid credentials"})", "Login failed: Invalid credentials"},
      {"refused without JSON", 500, "boom", "Login failed: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/auth/login").reply(c.status, c.body);
    const auto got = build_client(server.url(), Config{}, std::nullopt, std::nullopt,
                                  env_of({{"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pw"}}));
    ASSERT_FALSE(got.ok());
    // A failed login is reported as an Api error and not as not_authenticated.
    ASSERT_TRUE(got.error().is<CliError::Api>());
    EXPECT_EQ(cli_error_to_string(got.error()), c.want);
  }
}

// Puts every logger back to silent, whatever the test did.
struct SilenceLoggersAfterwards {
  // This runs even when an ASSERT ends the test early. Clearing the sinks drops the sink that
  // writes into the test's ostringstream. Because restore is declared after lines, it is destroyed
  // first, so no logger is left with a sink on a destroyed stream.
  ~SilenceLoggersAfterwards() {
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) {
      logger->sinks().clear();
      logger->set_level(spdlog::level::off);
    });
  }
};

TEST_F(BuildClientTest, VerboseLogShowsRequestsButNeverTheCredential) {
  std::ostringstream lines;
  const SilenceLoggersAfterwards restore;
  // This installs the default filter without colour and sends every line into lines.
  install_logging(parse_log_filter(std::nullopt), LogAnsi::Off,
                  std::make_shared<spdlog::sinks::ostream_sink_mt>(lines));
  server.on("POST", "/api/auth/login")
      .reply(200, R"({"token":"jwt-secret-1","user":{"id":"u1","username":"admin","role":"admin"}})");
  server.on("GET", "/api/websites").reply(200, R"({"data":[],"count":0})");

  const auto client = build_client(server.url(), Config{}, std::nullopt, std::nullopt,
                                   env_of({{"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "pw-secret"}}));
  ASSERT_TRUE(client.ok()) << cli_error_to_string(client.error());
  // The text is captured right after building the client, so the login can be checked on its own.
  const std::string after_login = lines.str();
  ASSERT_TRUE(api::send(*client, api::Call<nlohmann::json>{{.path = "/api/websites"}}).ok());
  const std::string logged = lines.str();

  EXPECT_EQ(after_login, "") << "the login writes no log line";
  // The debug line must show the method and the full URL of the later request.
  EXPECT_NE(logged.find(" DEBUG vaxtel_api::client: GET " + server.url() + "/api/websites\n"), std::string::npos)
      << logged;
  // The response body is logged after the status, followed by "...".
  EXPECT_NE(logged.find("Response (200 OK): {\"data\":[],\"count\":0}..."), std::string::npos) << logged;
  // Neither the token from the login nor the password may appear anywhere in the log.
  EXPECT_EQ(logged.find("jwt-secret"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("pw-secret"), std::string::npos) << logged;
}

}  // namespace
}  // namespace vaxtel::cli
