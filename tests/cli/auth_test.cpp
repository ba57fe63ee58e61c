// Tests of the auth command run in-process against the loopback server: what each
// subcommand sends, prints and stores, its failures, and that secrets stay masked.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/command_outcome.hpp"
#include "cli/commands/auth.hpp"
#include "cli/dispatch.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

// Records in the cases name only the members they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::cli {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

const std::string k_login_answer =
    R"({"token":"tok-1234567890","user":{"id":"u1","username":"ada","role":"admin","extra":1}})";

// The fixture's `server` member is used below as the loopback server; each test registers its
// routes on it and then reads back the requests it received.
class AuthCommandTest : public test::FakeServerTest {
 protected:
  // Clears both captured streams first, so each case sees only its own output. The command runs
  // against the fixture's `config` and `file`. Without an explicit client, the command gets none.
  Result<void, CliError> run(const AuthCommand& command, OutputMode mode,
                             const std::optional<api::ApiClient>& client = std::nullopt) {
    captured.clear();
    return testing::run_command(command, captured.output(mode),
                                {.client = client, .config = &config, .config_file = file});
  }

  // The stored record as the next run would load it.
  Config stored() const {
    // If the file fails to load, the failure is recorded with its text and an empty Config is
    // returned, so the caller's comparison still runs and reports the difference.
    auto loaded = load_config(file);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().text);
    return loaded ? *loaded : Config{};
  }

  void expect_owner_only() const {
    // Masking with `perms::all` keeps only the nine permission bits, so the check demands exactly
    // owner read and write and nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }

  // `home` must stay declared before `file`, because members are initialised in declaration order
  // and `file` is built from `home.config_home()`.
  test::TestHome home;
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
  // The in-memory record the command reads and may change. Tests compare it with the expected
  // record as well as with what is reloaded from `file`.
  Config config;
  testing::CapturedOutput captured;
};

TEST_F(AuthCommandTest, LoginWithApiKeyStoresItWithoutARequest) {
  struct Case {
    std::string name;
    Config before;
    AuthLogin login;
    OutputMode mode;
    Config want;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"no URL anywhere",
       {},
       {.api_key = "K"},
       OutputMode::Json,
       {.api_key = "K"},
       "{\n  \"method\": \"api_key\",\n  \"status\": \"ok\",\n  \"url\": null\n}\n",
       ""},
      {"URL without its trailing slashes, token dropped",
       {.token = "old-token", .default_website_id = "w1"},
       {.url = "https://a.test//", .api_key = "K"},
       OutputMode::Human,
       {.url = "https://a.test", .api_key = "K", .default_website_id = "w1"},
       "",
       "Saved API key to config.\n"},
      {"stored URL kept and reported",
       {.url = "https://kept.test/"},
       {.api_key = "K"},
       OutputMode::Json,
       {.url = "https://kept.test/", .api_key = "K"},
       "{\n  \"method\": \"api_key\",\n  \"status\": \"ok\",\n  \"url\": \"https://kept.test/\"\n}\n",
       ""},
      {"username and password ignored beside a key",
       {},
       {.username = "a", .password = "b", .api_key = "", .token_only = true},
       OutputMode::Human,
       {.api_key = ""},
       "",
       "Saved API key to config.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = c.before;
    // The file holds what the run loaded; a save applies its change to the file.
    ASSERT_TRUE(save_config(config, file).ok());
    EXPECT_EQ(outcome(run(c.login, c.mode)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
    // Both checks are needed: the first shows the change made in memory, the second that the same
    // change reached the file.
    EXPECT_EQ(config, c.want);
    EXPECT_EQ(stored(), c.want);
    // The file is rewritten by the login, so its permissions are checked again after each case.
    expect_owner_only();
  }
  // An API-key login is purely local, so no case may reach the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AuthCommandTest, LoginWithPasswordStoresTheToken) {
  // The route matches only this exact body, and three answers cover the two cases below plus the
  // token-only run.
  server.on("POST", "/api/auth/login")
      .with_body(R"({"username":"ada","password":"s3cret"})")
      .reply(200, k_login_answer)
      .times(3);
  struct Case {
    std::string name;
    Config before;
    AuthLogin login;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  // Human mode prints to the error stream and leaves standard output empty; JSON mode does the
  // reverse. The JSON user shows a fixed set of members: `createdAt` and `isAdmin` print as null,
  // and the reply's `extra` member is not printed.
  const std::vector<Case> cases = {
      {"human",
       {.api_key = "old-key", .default_website_id = "w1"},
       {.url = server.url() + "/", .username = "ada", .password = "s3cret"},
       OutputMode::Human,
       "",
       "Logged in successfully.\n  User: ada\n  Role: admin\n"},
      {"stored URL, json",
       {.url = server.url()},
       {.username = "ada", .password = "s3cret"},
       OutputMode::Json,
       "{\n  \"token\": \"tok-1234567890\",\n  \"user\": {\n    \"id\": \"u1\",\n    \"username\": \"ada\",\n"
       "    \"role\": \"admin\",\n    \"createdAt\": null,\n    \"isAdmin\": null\n  }\n}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = c.before;
    // The file holds what the run loaded; a save applies its change to the file.
    ASSERT_TRUE(save_config(config, file).ok());
    EXPECT_EQ(outcome(run(c.login, c.mode)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
    // The expected record is derived from the starting one. The URL takes the server's form
    // without the slash given in the first case, the token comes from the reply, any old key is
    // removed, and the default website is kept.
    Config want = c.before;
    want.url = server.url();
    want.token = "tok-1234567890";
    want.api_key.reset();
    EXPECT_EQ(stored(), want);
    expect_owner_only();
  }

  // --token-only: the token alone, and the file left as it was.
  fs::remove(file);
  // The file is removed beforehand so that its absence afterwards proves token-only saves nothing.
  // The token is printed bare even though JSON mode is requested.
  config = {.url = server.url()};
  EXPECT_EQ(outcome(run(AuthLogin{.username = "ada", .password = "s3cret", .token_only = true},
                        OutputMode::Json)),
            "ok");
  EXPECT_EQ(captured.out.str(), "tok-1234567890\n");
  EXPECT_EQ(captured.err.str(), "");
  EXPECT_FALSE(fs::exists(file));
  // Logging in sends neither a bearer token nor an API key; only the body carries credentials.
  for (const auto& request : server.requests()) {
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
  }
}

TEST_F(AuthCommandTest, LoginFailuresStoreAndPrintNothing) {
  server.on("POST", "/api/auth/login")
      .with_body(R"({"username":"a","password":"b"})")
      .reply(401, R"({"message":"bad credentials"})");
  // This second route answers the login in the unwritable-file case, so that case fails at the
  // save rather than at the server.
  server.on("POST", "/api/auth/login").with_body(R"({"username":"ok","password":"ok"})").reply(200, k_login_answer);
  // A regular file where the configuration folder should be makes the save fail.
  const fs::path blocked = home.config_home() / "blocked" / "config.toml";
  test::write_file(home.config_home() / "blocked", "");
  struct Case {
    std::string name;
    Config before;
    AuthLogin login;
    std::string want;
    fs::path target;
  };
  // The first case has neither a URL nor a username and reports NoUrl, which shows the URL is
  // checked first. In the third case the URL comes from the login itself, not the stored record.
  const std::vector<Case> cases = {
      {"no URL comes before no username", {}, {.password = "b"}, "NoUrl", file},
      {"no username", {.url = server.url()}, {.password = "b"}, "Other: --username is required", file},
      {"no password", {}, {.url = server.url(), .username = "a"}, "Other: --password is required", file},
      {"refused", {.url = server.url()}, {.username = "a", .password = "b"}, "Api: Login failed: bad credentials",
       file},
      {"unwritable file", {.url = server.url()}, {.username = "ok", .password = "ok"}, "Config", blocked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = c.before;
    captured.clear();
    const auto result = testing::run_command(AuthCommand{c.login}, captured.output(),
                                             {.config = &config, .config_file = c.target});
    // Only a prefix is compared, because some errors, such as the Config one, may carry further
    // text after their kind.
    EXPECT_TRUE(outcome(result).starts_with(c.want)) << outcome(result);
    EXPECT_EQ(captured.out.str(), "");
    EXPECT_EQ(captured.err.str(), "");
    // Every failure, including one after a successful login, must leave the target file uncreated
    // and print nothing.
    EXPECT_FALSE(fs::exists(c.target));
  }
  // The three argument failures stop before any request, which leaves exactly two requests.
  EXPECT_EQ(server.requests().size(), 2u) << "only the refused and the unsaved login are sent";
}

TEST_F(AuthCommandTest, LogoutClearsCredentialsWhateverTheServerSays) {
  // Gives a URL with nothing listening on it, so the request fails to connect.
  test::ClosedPort closed;
  struct Case {
    std::string name;
    Config before;
    int status;  // 0: no request expected
    std::string body;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  // Logout reports success in every case: when the server accepts, refuses with 401, or fails with
  // 500 and an empty body; when there is no token or no URL; and when nothing answers. A request
  // goes out only when a token and a URL are both stored.
  const std::vector<Case> cases = {
      {"accepted", {.url = server.url(), .token = "tok-a", .default_website_id = "w"}, 200, "{}", OutputMode::Human,
       "", "Logged out. Credentials cleared.\n"},
      {"refused", {.url = server.url() + "/", .token = "tok-a", .api_key = "k"}, 401, "", OutputMode::Json,
       "{\n  \"status\": \"ok\"\n}\n", ""},
      {"server error, empty body", {.url = server.url(), .token = "tok-a"}, 500, "", OutputMode::Human, "",
       "Logged out. Credentials cleared.\n"},
      {"API key only: nothing sent", {.url = server.url(), .api_key = "k"}, 0, "", OutputMode::Human, "",
       "Logged out. Credentials cleared.\n"},
      {"no URL: nothing sent", {.token = "tok-a"}, 0, "", OutputMode::Human, "",
       "Logged out. Credentials cleared.\n"},
      {"unreachable server", {.url = closed.url(), .token = "tok-a"}, 0, "", OutputMode::Human, "",
       "Logged out. Credentials cleared.\n"},
  };
  // The client the arm might have prepared is not the one logout uses.
  const api::ApiClient prepared = api::new_client_with_api_key(server.url(), "prepared-key");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Routes are added per case, so the request counter below, not the routes, tells whether this
    // case sent anything.
    if (c.status != 0) {
      server.on("POST", "/api/auth/logout?").with_header("Authorization", "Bearer tok-a").reply(c.status, c.body);
    }
    const auto before_count = server.requests().size();
    config = c.before;
    // The file holds what the run loaded; a save applies its change to the file.
    ASSERT_TRUE(save_config(config, file).ok());
    EXPECT_EQ(outcome(run(AuthLogout{}, c.mode, prepared)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
    // For example, the "refused" case adds one request, while "unreachable server" adds none,
    // since the closed port records nothing on the fake server.
    EXPECT_EQ(server.requests().size(), before_count + (c.status != 0 ? 1 : 0));
    // Only the URL and the default website survive a logout; token and key are both cleared. A
    // stored URL with a trailing slash is kept as it was.
    const Config want{.url = c.before.url, .default_website_id = c.before.default_website_id};
    EXPECT_EQ(stored(), want);
    expect_owner_only();
  }
  // The prepared client carries an API key, so no request with that header shows that logout never
  // used the client it was handed.
  for (const auto& request : server.requests()) EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
}

TEST_F(AuthCommandTest, StatusShowsTheStoredSettingsMasked) {
  struct Case {
    std::string name;
    Config config;
    OutputMode mode;
    std::string want_out;
    std::string want_err;
  };
  // Masking keeps the first and last four characters around "...". For example,
  // "abcd0123456789wxyz99" shows as "abcd...yz99", while an 8-character token shows only "****",
  // as does the empty key. A key decides the method even when a token is stored. JSON lists the
  // members by name, with null for unset ones. Control characters are escaped, as in "\x1b".
  const std::vector<Case> cases = {
      {"nothing stored", {}, OutputMode::Human, "", "Auth Status\n  URL: (not set)\n  Auth Method: none\n"},
      {"20-character token",
       {.url = "https://a.test", .token = "abcd0123456789wxyz99", .default_website_id = "w1"},
       OutputMode::Human,
       "",
       "Auth Status\n  URL: https://a.test\n  Auth Method: token\n  Token: abcd...yz99\n  Default Website: w1\n"},
      {"8-character token", {.token = "12345678"}, OutputMode::Human, "",
       "Auth Status\n  URL: (not set)\n  Auth Method: token\n  Token: ****\n"},
      {"key beats token, both masked",
       {.token = "tok-0123456789", .api_key = "key-abcdefghij"},
       OutputMode::Human,
       "",
       "Auth Status\n  URL: (not set)\n  Auth Method: api_key\n  Token: tok-...6789\n  API Key: key-...ghij\n"},
      {"json",
       {.url = "https://a.test", .token = "tok-0123456789", .api_key = "", .default_website_id = "w1"},
       OutputMode::Json,
       "{\n  \"api_key\": \"****\",\n  \"auth_method\": \"api_key\",\n  \"default_website_id\": \"w1\",\n"
       "  \"token\": \"tok-...6789\",\n  \"url\": \"https://a.test\"\n}\n",
       ""},
      {"json, nothing stored",
       {},
       OutputMode::Json,
       "{\n  \"api_key\": null,\n  \"auth_method\": \"none\",\n  \"default_website_id\": null,\n"
       "  \"token\": null,\n  \"url\": null\n}\n",
       ""},
      {"controls in stored values escaped", {.url = "https://a\x1b[31m"}, OutputMode::Human, "",
       "Auth Status\n  URL: https://a\\x1b[31m\n  Auth Method: none\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = c.config;
    EXPECT_EQ(outcome(run(AuthStatus{}, c.mode)), "ok");
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
  }
  // The file was never created in this test, so its absence proves that no status case saved
  // anything.
  EXPECT_FALSE(fs::exists(file)) << "status must not write";
}

TEST_F(AuthCommandTest, VerifyAsksTheServer) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    OutputMode mode;
    std::string want;
    std::string want_out;
    std::string want_err;
  };
  // A verified object prints its members by name, skips null ones, and shows nested values as
  // compact JSON, with control bytes escaped. A 401 reports a fixed message rather than the
  // server's one, and an empty body fails as a parse error.
  const std::vector<Case> cases = {
      {"object", 200, R"({"valid":true,"user":{"id":"u1"},"gone":null,"name":"a\u001bb"})", OutputMode::Human, "ok",
       "", "Verified\n  name: a\\x1bb\n  user: {\"id\":\"u1\"}\n  valid: true\n"},
      {"not an object", 200, "[1]", OutputMode::Human, "ok", "", "Verified\n"},
      {"json", 200, R"({"valid":true,"b":1})", OutputMode::Json, "ok", "{\n  \"b\": 1,\n  \"valid\": true\n}\n", ""},
      {"refused", 401, R"({"message":"expired"})", OutputMode::Human, "Api: Not authenticated", "", ""},
      {"empty body", 200, "", OutputMode::Json, "Api: EOF while parsing a value at line 1 column 0", "", ""},
  };
  const api::ApiClient client = api::new_client_with_token(server.url(), "tok-v");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/auth/verify?").with_header("Authorization", "Bearer tok-v").reply(c.status, c.body);
    EXPECT_EQ(outcome(run(AuthVerify{}, c.mode, client)), c.want);
    EXPECT_EQ(captured.out.str(), c.want_out);
    EXPECT_EQ(captured.err.str(), c.want_err);
  }
  // Verify sends its token in a header and never a body.
  for (const auto& request : server.requests()) EXPECT_EQ(request.body, "");

  const auto before = server.requests().size();
  // With no client, verify fails before any request, which the unchanged counter shows.
  EXPECT_EQ(outcome(run(AuthVerify{}, OutputMode::Human)), "NotAuthenticated");
  EXPECT_EQ(server.requests().size(), before);
}

// Through the dispatcher: only verify prepares a client, so only verify may log in with
// VAXTEL_USERNAME and VAXTEL_PASSWORD.
TEST_F(AuthCommandTest, OnlyVerifyLogsInWithTheEnvironmentsPassword) {
  std::map<std::string, std::string> vars = {{"XDG_CONFIG_HOME", home.config_home().string()},
                                             {"VAXTEL_URL", server.url()},
                                             {"VAXTEL_USERNAME", "ada"},
                                             {"VAXTEL_PASSWORD", "s3cret"}};
  // The lambda captures `vars` by reference, so the later changes to the map reach the next
  // dispatch.
  const EnvLookup env = [&vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
  // Each call builds a fresh Cli and goes through the full dispatcher with the fake environment,
  // clearing the captured output first.
  auto dispatch = [&](AuthCommand command) {
    Cli cli;
    if (auto url = env("VAXTEL_URL")) cli.url = url;  // the parser binds it to --url
    cli.command = AuthCommand{std::move(command)};
    captured.clear();
    return vaxtel::cli::run(std::move(cli), captured.output(), env);
  };

  test::write_file(file, "url = \"" + server.url() + "\"\ntoken = \"stored-token\"\n");
  server.on("POST", "/api/auth/logout").with_header("Authorization", "Bearer stored-token").reply(200, "{}");
  EXPECT_EQ(outcome(dispatch(AuthStatus{})), "ok");
  EXPECT_EQ(outcome(dispatch(AuthLogout{})), "ok");
  EXPECT_EQ(outcome(dispatch(AuthLogin{.api_key = "K"})), "ok");
  // The single request is the logout with the stored token; none of the three commands logged in
  // with the environment's password.
  ASSERT_EQ(server.requests().size(), 1u) << "no login before status, logout or an API-key login";

  // The stored key would win over the password; remove it so the login is what remains.
  fs::remove(file);
  server.on("POST", "/api/auth/login")
      .with_body(R"({"username":"ada","password":"s3cret"})")
      .reply(200, k_login_answer);
  server.on("POST", "/api/auth/verify")
      .with_header("Authorization", "Bearer tok-1234567890")
      .reply(200, R"({"valid":true})");
  // Verify logs in with the environment's username and password, then verifies with the token from
  // that login's reply.
  EXPECT_EQ(outcome(dispatch(AuthVerify{})), "ok");
  EXPECT_EQ(captured.err.str(), "Verified\n  valid: true\n");

  // A refused login leaves verify without a client; its own error is dropped.
  server.on("POST", "/api/auth/login").with_body(R"({"username":"ada","password":"wrong"})").reply(401, "{}");
  vars["VAXTEL_PASSWORD"] = "wrong";
  EXPECT_EQ(outcome(dispatch(AuthVerify{})), "NotAuthenticated");

  // A key but no URL: the missing client, not the missing URL, is reported.
  vars = {{"XDG_CONFIG_HOME", home.config_home().string()}, {"VAXTEL_API_KEY", "k"}};
  EXPECT_EQ(outcome(dispatch(AuthVerify{})), "NotAuthenticated");
  // The four requests are the logout, the successful login and its verify, and the refused login.
  // The key-only verify sent nothing.
  EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
}  // namespace vaxtel::cli
