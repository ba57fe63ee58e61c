// The auth command run in-process against the loopback server: the login exchange, the
// configuration file it leaves (content and owner-only mode), logout, masked status, and
// verify, in human and JSON form; and which of them may log in with the environment's
// password.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "cli/error.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// The login reply. In JSON mode the user's members are printed in a fixed order (id, username,
// role, createdAt, isAdmin), not sorted, with createdAt null when missing.
const std::string k_login_answer =
    R"({"token":"jwt-0123456789abcdef","user":{"id":"u1","username":"ada","role":"admin","isAdmin":true}})";

// The start of the not-authenticated text shown when no client can be made. The test compares only
// this prefix.
const std::string k_not_authenticated_prefix = "Not authenticated.\n\nFor agents / scripts (preferred):\n";

// Returns all permission bits, including setuid, setgid and sticky, so that 0600 matches only an
// exact owner-only mode. It returns 0 when stat fails, so a missing file never passes.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class AuthCommands : public FakeServerTest {
 protected:
  RunResult run(const std::vector<std::string>& args, const Env& env = {}) {
    return run_in_process(args, RunOptions{.env = env, .home = &home});
  }

  TestHome home;
  // Initialised after home, because members are initialised in declaration order. Keep home
  // declared first.
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
};

TEST_F(AuthCommands, LoginStoresTheCredentialInAnOwnerOnlyFile) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string before;               // config.toml before the run, "" for none
    std::optional<std::string> body;  // the login request's body, when one must be sent
    std::string want_out;
    std::string want_err;
    std::optional<std::string> want_file;  // nullopt: no file
    std::string reply = k_login_answer;    // the server's answer to the login
  };
  const std::string url = server.url();
  // A password login stores the token in place of any API key, keeps default_website_id, and
  // stores the URL without a trailing slash. VAXTEL_API_KEY or --api-key, even an empty one, wins
  // over -u, -p and --token-only and sends no request. Trailing slashes are stripped from a given
  // URL, but a URL already stored is kept and reported as written. JSON output drops unknown user
  // members and prints missing ones as null.
  const std::vector<Case> cases = {
      {"password, URL without its slash",
       {"auth", "login", "--url", url + "/", "-u", "ada", "-p", "s3cret"},
       {},
       "api_key = \"old-key\"\ndefault_website_id = \"w1\"\n",
       R"({"username":"ada","password":"s3cret"})",
       "",
       "Logged in successfully.\n  User: ada\n  Role: admin\n",
       "url = \"" + url + "\"\ntoken = \"jwt-0123456789abcdef\"\ndefault_website_id = \"w1\"\n"},
      {"password, global --url and --json",
       {"--url", url, "--json", "auth", "login", "--username", "ada", "--password", "pa ss\"word"},
       {},
       "",
       R"({"username":"ada","password":"pa ss\"word"})",
       "{\n  \"token\": \"jwt-0123456789abcdef\",\n  \"user\": {\n    \"id\": \"u1\",\n    \"username\": \"ada\",\n"
       "    \"role\": \"admin\",\n    \"createdAt\": null,\n    \"isAdmin\": true\n  }\n}\n",
       "",
       "url = \"" + url + "\"\ntoken = \"jwt-0123456789abcdef\"\n"},
      {"password, stored URL from VAXTEL_URL's absence",
       {"auth", "login", "-u", "ada", "-p", "s3cret"},
       {},
       "url = \"" + url + "\"\n",
       R"({"username":"ada","password":"s3cret"})",
       "",
       "Logged in successfully.\n  User: ada\n  Role: admin\n",
       "url = \"" + url + "\"\ntoken = \"jwt-0123456789abcdef\"\n"},
      {"password, stored URL, json: unknown members dropped, missing ones null",
       {"--json", "auth", "login", "-u", "ada", "-p", "s3cret"},
       {},
       "url = \"" + url + "\"\n",
       R"({"username":"ada","password":"s3cret"})",
       "{\n  \"token\": \"tok-1234567890\",\n  \"user\": {\n    \"id\": \"u1\",\n    \"username\": \"ada\",\n"
       "    \"role\": \"admin\",\n    \"createdAt\": null,\n    \"isAdmin\": null\n  }\n}\n",
       "",
       "url = \"" + url + "\"\ntoken = \"tok-1234567890\"\n",
       R"({"token":"tok-1234567890","user":{"id":"u1","username":"ada","role":"admin","extra":1}})"},
      {"token only: printed, not stored",
       {"auth", "login", "--url", url, "-u", "ada", "-p", "s3cret", "--token-only"},
       {},
       "",
       R"({"username":"ada","password":"s3cret"})",
       "jwt-0123456789abcdef\n",
       "",
       std::nullopt},
      {"VAXTEL_API_KEY wins over -u and -p, no request",
       {"auth", "login", "-u", "ada", "-p", "s3cret"},
       {{"VAXTEL_API_KEY", "env-key"}},
       "token = \"old-token\"\n",
       std::nullopt,
       "",
       "Saved API key to config.\n",
       "api_key = \"env-key\"\n"},
      {"API key with a URL ending in slashes",
       {"auth", "login", "--api-key", "K", "--url", "https://a.test//"},
       {},
       "",
       std::nullopt,
       "",
       "Saved API key to config.\n",
       "url = \"https://a.test\"\napi_key = \"K\"\n"},
      {"API key, no URL anywhere, json",
       {"--json", "auth", "login", "--api-key", "K"},
       {},
       "",
       std::nullopt,
       "{\n  \"method\": \"api_key\",\n  \"status\": \"ok\",\n  \"url\": null\n}\n",
       "",
       "api_key = \"K\"\n"},
      {"API key drops the token and keeps the website",
       {"auth", "login", "--api-key", "K", "--url", "https://a.test//"},
       {},
       "token = \"old-token\"\ndefault_website_id = \"w1\"\n",
       std::nullopt,
       "",
       "Saved API key to config.\n",
       "url = \"https://a.test\"\napi_key = \"K\"\ndefault_website_id = \"w1\"\n"},
      {"API key, stored URL kept and reported, json",
       {"--json", "auth", "login", "--api-key", "K"},
       {},
       "url = \"https://kept.test/\"\n",
       std::nullopt,
       "{\n  \"method\": \"api_key\",\n  \"status\": \"ok\",\n  \"url\": \"https://kept.test/\"\n}\n",
       "",
       "url = \"https://kept.test/\"\napi_key = \"K\"\n"},
      {"an empty API key wins over -u, -p and --token-only",
       {"auth", "login", "-u", "a", "-p", "b", "--api-key=", "--token-only"},
       {},
       "",
       std::nullopt,
       "",
       "Saved API key to config.\n",
       "api_key = \"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file so that each case starts from its own "before" content, not from what the
    // previous case left.
    fs::remove(file);
    if (!c.before.empty()) write_file(file, c.before);
    const auto before_count = server.requests().size();
    // The route is registered only for cases that must send. with_body makes the exact username
    // and password part of the match.
    if (c.body) server.on("POST", "/api/auth/login?").with_body(*c.body).reply(200, c.reply);
    const RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    const auto requests = server.requests();
    // Exactly one new request for a password login, and none otherwise.
    ASSERT_EQ(requests.size(), before_count + (c.body ? 1 : 0));
    if (c.body) {
      // The login carries the JSON type but no credential header, even when a token or key is
      // already stored.
      EXPECT_EQ(requests.back().header("Content-Type"), "application/json");
      EXPECT_FALSE(requests.back().has_header("Authorization"));
      EXPECT_FALSE(requests.back().has_header("x-vaxtel-api-key"));
    }
    // Every case that writes the file must leave it with mode 0600.
    if (c.want_file) {
      EXPECT_EQ(read_file(file), *c.want_file);
      EXPECT_EQ(mode_of(file), 0600u);
    } else {
      // Cases that write nothing leave the file as it was. read_file gives nullopt when the file
      // does not exist.
      EXPECT_EQ(read_file(file), c.before.empty() ? std::nullopt : std::optional(c.before));
    }
  }
}

TEST_F(AuthCommands, LoginFailuresLeaveTheFileAlone) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool sends;
    std::string want_message;
    std::string want_human = {};  // when it differs: the server's text escaped as one line
  };
  const std::string url = server.url();
  // The URL check comes before the checks for username and password, as the first row expects.
  const std::vector<Case> cases = {
      {"no URL anywhere comes first",
       {"auth", "login", "-p", "b"},
       false,
       "No Vaxtel URL configured.\nUse --url, set VAXTEL_URL=https://analytics.example.com, or run `vaxtel auth "
       "login --url <url>`."},
      {"no username", {"auth", "login", "--url", url, "-p", "b"}, false, "--username is required"},
      {"no password", {"auth", "login", "--url", url, "-u", "a"}, false, "--password is required"},
      {"refused",
       {"auth", "login", "--url", url, "-u", "a", "-p", "wrong"},
       true,
       "Login failed: Invalid\tcredentials",
       "Login failed: Invalid\\tcredentials"},
  };
  // Two answers, for the refused case's human and JSON runs.
  server.on("POST", "/api/auth/login").reply(401, R"({"message":"Invalid\tcredentials"})").times(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before_count = server.requests().size();
    const RunResult human = run(c.args);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    // Human mode prints the server's message as one line, with the tab escaped as "\t".
    EXPECT_EQ(human.err, (c.want_human.empty() ? c.want_message : c.want_human) + "\n");

    std::vector<std::string> json_args = {"--json"};
    json_args.insert(json_args.end(), c.args.begin(), c.args.end());
    const RunResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 1) << json;
    // JSON mode prints the raw message as a compact {"error": ...} document on standard output and
    // leaves standard error empty.
    EXPECT_EQ(json.out, nlohmann::json({{"error", c.want_message}}).dump() + "\n");
    EXPECT_EQ(json.err, "");
    // Two new requests when the case sends (the human run and the JSON run), and none otherwise.
    EXPECT_EQ(server.requests().size(), before_count + (c.sends ? 2 : 0));
    // No failure creates the configuration file.
    EXPECT_FALSE(fs::exists(file));
  }

  // A regular file where the configuration folder should be: the login is sent, and the
  // token is neither stored nor printed.
  const fs::path blocked = home.config_home() / "blocked";
  // A regular file used as XDG_CONFIG_HOME, so creating the folder for config.toml under it fails
  // with "Not a directory".
  write_file(blocked, "");
  server.on("POST", "/api/auth/login").with_body(R"({"username":"ok","password":"ok"})").reply(200, k_login_answer);
  const RunResult unsaved =
      run({"auth", "login", "--url", url, "-u", "ok", "-p", "ok"}, {{"XDG_CONFIG_HOME", blocked.string()}});
  // The login succeeds on the server, but the failed save makes the run fail, with no token on
  // standard output.
  EXPECT_EQ(unsaved.exit_code, 1) << unsaved;
  EXPECT_EQ(unsaved.out, "");
  EXPECT_EQ(unsaved.err, "Config error: " + blocked.string() + ": Not a directory\n");
  // The file standing in for the folder is left empty.
  EXPECT_EQ(read_file(blocked), "");
  EXPECT_FALSE(fs::exists(file));
}

// A word after -p, --api-key or --token may be the credential meant for it: the usage
// error never repeats it.
TEST_F(AuthCommands, ACredentialBeginningWithADashIsNotEchoed) {
  // The exact texts hold no "x7secret".
  const std::vector<GroupCase> cases = {
      {.name = "login password",
       .args = {"auth", "login", "--url", server.url(), "-u", "a", "-p", "-x7secret"},
       .want_err = "error: a value is required for '--password <PASSWORD>' but none was supplied\n\n"
                   "  tip: to pass a value beginning with '-', use '--password=<PASSWORD>'\n" +
                   usage_tail("vaxtel auth login [OPTIONS]"),
       .want_exit = 2},
      {.name = "login key",
       .args = {"auth", "login", "--url", server.url(), "--api-key", "-x7secret"},
       .want_err = "error: a value is required for '--api-key <API_KEY>' but none was supplied\n\n"
                   "  tip: to pass a value beginning with '-', use '--api-key=<API_KEY>'\n" +
                   usage_tail("vaxtel auth login [OPTIONS]"),
       .want_exit = 2},
      {.name = "global key",
       .args = {"--url", server.url(), "--api-key", "-x7secret", "auth", "status"},
       .want_err = "error: a value is required for '--api-key <API_KEY>' but none was supplied\n\n"
                   "  tip: to pass a value beginning with '-', use '--api-key=<API_KEY>'\n" +
                   usage_tail("vaxtel [OPTIONS] <COMMAND>"),
       .want_exit = 2},
      {.name = "global token",
       .args = {"auth", "status", "--token", "-x7secret"},
       .want_err = "error: a value is required for '--token <TOKEN>' but none was supplied\n\n"
                   "  tip: to pass a value beginning with '-', use '--token=<TOKEN>'\n" +
                   usage_tail("vaxtel auth status [OPTIONS]"),
       .want_exit = 2},
  };
  // The prefix is empty because each case carries its own --url or global options.
  check_cases(server, {}, cases, RunOptions{.home = &home});
  // No usage error writes the configuration file.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(AuthCommands, LogoutTellsTheServerAndClearsBothCredentials) {
  // Supplies the URL for the "unreachable server" case.
  ClosedPort closed;
  struct Case {
    std::string name;
    std::string before;
    std::vector<std::string> args;
    int status;  // the server's answer to the logout; 0: no request may arrive
    std::string want_out;
    std::string want_err;
    std::string want_file;
  };
  const std::string url = server.url();
  // Logout sends a POST only when both a URL and a token are stored, using the stored token as
  // Bearer. Whatever the answer (200, 401, 500 or no connection), it clears both token and
  // api_key, keeps the URL as written and the default website, and exits 0. A file that held only
  // a token ends empty.
  const std::vector<Case> cases = {
      {"accepted",
       "url = \"" + url + "\"\ntoken = \"tok-1\"\ndefault_website_id = \"w1\"\n",
       {"auth", "logout"},
       200,
       "",
       "Logged out. Credentials cleared.\n",
       "url = \"" + url + "\"\ndefault_website_id = \"w1\"\n"},
      {"refused, json, key cleared too",
       "url = \"" + url + "\"\ntoken = \"tok-1\"\napi_key = \"k\"\n",
       {"--json", "auth", "logout"},
       401,
       "{\n  \"status\": \"ok\"\n}\n",
       "",
       "url = \"" + url + "\"\n"},
      {"API key only: nothing sent",
       "url = \"" + url + "\"\napi_key = \"k\"\n",
       {"auth", "logout"},
       0,
       "",
       "Logged out. Credentials cleared.\n",
       "url = \"" + url + "\"\n"},
      {"refused, URL with its slash",
       "url = \"" + url + "/\"\ntoken = \"tok-1\"\napi_key = \"k\"\n",
       {"--json", "auth", "logout"},
       401,
       "{\n  \"status\": \"ok\"\n}\n",
       "",
       "url = \"" + url + "/\"\n"},
      {"server error",
       "url = \"" + url + "\"\ntoken = \"tok-1\"\n",
       {"auth", "logout"},
       500,
       "",
       "Logged out. Credentials cleared.\n",
       "url = \"" + url + "\"\n"},
      {"no URL: nothing sent",
       "token = \"tok-1\"\n",
       {"auth", "logout"},
       0,
       "",
       "Logged out. Credentials cleared.\n",
       ""},
      {"unreachable server",
       "url = \"" + closed.url() + "\"\ntoken = \"tok-1\"\n",
       {"auth", "logout"},
       0,
       "",
       "Logged out. Credentials cleared.\n",
       "url = \"" + closed.url() + "\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.before);
    ::chmod(file.c_str(), 0644);
    if (c.status != 0) {
      // The route requires the stored token, not the environment's, and an empty body.
      server.on("POST", "/api/auth/logout?")
          .with_header("Authorization", "Bearer tok-1")
          .with_body("")
          .reply(c.status, "");
    }
    const auto before_count = server.requests().size();
    // The environment's credential is not the one logout sends.
    const RunResult r = run(c.args, {{"VAXTEL_TOKEN", "env-token"}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    const auto requests = server.requests();
    // Cases with status 0 must send nothing.
    ASSERT_EQ(requests.size(), before_count + (c.status != 0 ? 1 : 0));
    if (c.status != 0) {
      // The key header is never sent on logout, even in cases where an api_key is stored.
      EXPECT_FALSE(requests.back().has_header("x-vaxtel-api-key"));
    }
    EXPECT_EQ(read_file(file), c.want_file);
    // The file was set to 0644 right after it was written, so 0600 here shows that logout set the
    // owner-only mode when it rewrote the file.
    EXPECT_EQ(mode_of(file), 0600u);
  }
}

TEST_F(AuthCommands, StatusShowsOnlyTheStoredSettingsMasked) {
  struct Case {
    std::string name;
    std::string stored;
    std::vector<std::string> args;
    std::string want_out;
    std::string want_err;
  };
  // Values longer than eight characters show their first and last four characters, while eight
  // characters or fewer, and an empty key, show "****". A stored key, even an empty one, makes the
  // method api_key and beats a stored token. Control characters are escaped as \x1b, and JSON
  // output has sorted keys, with null for missing values.
  const std::vector<Case> cases = {
      {"nothing stored", "", {"auth", "status"}, "", "Auth Status\n  URL: (not set)\n  Auth Method: none\n"},
      {"20-character token",
       "url = \"https://a.test\"\ntoken = \"abcd0123456789wxyz99\"\ndefault_website_id = \"w1\"\n",
       {"auth", "status"},
       "",
       "Auth Status\n  URL: https://a.test\n  Auth Method: token\n  Token: abcd...yz99\n  Default Website: w1\n"},
      {"8-character token",
       "token = \"12345678\"\n",
       {"auth", "status"},
       "",
       "Auth Status\n  URL: (not set)\n  Auth Method: token\n  Token: ****\n"},
      {"key and token, json",
       "token = \"tok-0123456789\"\napi_key = \"key-abcdefghij\"\n",
       {"auth", "status", "--json"},
       "{\n  \"api_key\": \"key-...ghij\",\n  \"auth_method\": \"api_key\",\n  \"default_website_id\": null,\n"
       "  \"token\": \"tok-...6789\",\n  \"url\": null\n}\n",
       ""},
      {"key beats token, both masked",
       "token = \"tok-0123456789\"\napi_key = \"key-abcdefghij\"\n",
       {"auth", "status"},
       "",
       "Auth Status\n  URL: (not set)\n  Auth Method: api_key\n  Token: tok-...6789\n  API Key: key-...ghij\n"},
      {"empty key, json",
       "url = \"https://a.test\"\ntoken = \"tok-0123456789\"\napi_key = \"\"\ndefault_website_id = \"w1\"\n",
       {"auth", "status", "--json"},
       "{\n  \"api_key\": \"****\",\n  \"auth_method\": \"api_key\",\n  \"default_website_id\": \"w1\",\n"
       "  \"token\": \"tok-...6789\",\n  \"url\": \"https://a.test\"\n}\n",
       ""},
      {"nothing stored, json",
       "",
       {"--json", "auth", "status"},
       "{\n  \"api_key\": null,\n  \"auth_method\": \"none\",\n  \"default_website_id\": null,\n"
       "  \"token\": null,\n  \"url\": null\n}\n",
       ""},
      {"controls in stored values escaped",
       "url = \"https://a\\u001B[31m\"\n",
       {"auth", "status"},
       "",
       "Auth Status\n  URL: https://a\\x1b[31m\n  Auth Method: none\n"},
  };
  // Options and environment play no part in what status reports.
  const Env env = {{"VAXTEL_URL", "https://env.test"}, {"VAXTEL_TOKEN", "env-token-0123456789"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (!c.stored.empty()) write_file(file, c.stored);
    // The environment's URL and token are passed but must not show, as the cases expect only
    // stored values.
    const RunResult r = run(c.args, env);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    // Every stored secret, and the environment's token, contains these digits, so finding them
    // means a value was printed unmasked.
    EXPECT_EQ(r.out.find("0123456789"), std::string::npos);
    EXPECT_EQ(r.err.find("0123456789"), std::string::npos);
    // Status only reads: the file must be byte for byte what was stored, or still absent.
    EXPECT_EQ(read_file(file), c.stored.empty() ? std::nullopt : std::optional(c.stored)) << "status must not write";
  }
}

TEST_F(AuthCommands, VerifyAsksTheServerWithTheCurrentCredential) {
  const std::string url = server.url();
  // Each case asks with the token from the environment and an empty body.
  const auto asked = [&](std::string name, std::vector<std::string> args, int status, std::string reply, int want_exit,
                         std::string want_out, std::string want_err, Env env = {}) {
    // emplace does not replace a VAXTEL_TOKEN that a case already sets in env, so a case's own
    // value would win.
    env.emplace("VAXTEL_TOKEN", "tok-v");
    return GroupCase{.name = std::move(name),
                     .args = std::move(args),
                     .method = "POST",
                     .route = "/api/auth/verify?",
                     .status = status,
                     .reply = std::move(reply),
                     .want_body = "",
                     .want_out = std::move(want_out),
                     .want_err = std::move(want_err),
                     .want_exit = want_exit,
                     .want_headers = {{"Authorization", "Bearer tok-v"}},
                     .env = std::move(env)};
  };
  // Human mode prints "Verified" and then the reply's members sorted, skipping nulls, with objects
  // in compact form and control characters escaped. A reply that is not an object prints the
  // heading alone. 401 and 403 both become "Not authenticated", dropping the server's message. An
  // empty reply fails as a parse error, with exit 1.
  const std::vector<GroupCase> cases = {
      asked("valid", {"--url", url, "auth", "verify"}, 200, R"({"valid":true,"user":{"id":"u1"},"skip":null})", 0, "",
            "Verified\n  user: {\"id\":\"u1\"}\n  valid: true\n"),
      asked("valid, json", {"auth", "verify", "--json"}, 200, R"({"valid":true,"a":1})", 0,
            "{\n  \"a\": 1,\n  \"valid\": true\n}\n", "", {{"VAXTEL_URL", url}}),
      asked("controls in the answer escaped", {"--url", url, "auth", "verify"}, 200,
            R"({"valid":true,"user":{"id":"u1"},"gone":null,"name":"a\u001bb"})", 0, "",
            "Verified\n  name: a\\x1bb\n  user: {\"id\":\"u1\"}\n  valid: true\n"),
      asked("an answer that is no object", {"--url", url, "auth", "verify"}, 200, "[1]", 0, "", "Verified\n"),
      asked("refused", {"--url", url, "auth", "verify"}, 401, "{}", 1, "", "Not authenticated\n"),
      asked("refused with the server's message", {"--url", url, "auth", "verify"}, 401, R"({"message":"expired"})", 1,
            "", "Not authenticated\n"),
      asked("refused, json", {"--url", url, "--json", "auth", "verify"}, 403, "{}", 1,
            "{\"error\":\"Not authenticated\"}\n", ""),
      asked("an empty answer, json", {"--url", url, "--json", "auth", "verify"}, 200, "", 1,
            "{\"error\":\"EOF while parsing a value at line 1 column 0\"}\n", ""),
  };
  check_cases(server, {}, cases, RunOptions{.home = &home});

  // A key but no URL anywhere: the client is missing, which is what verify reports.
  const auto before = server.requests().size();
  // With a key but no URL, verify cannot build a client. It sends nothing and reports the
  // not-authenticated text with its hint for scripts.
  const RunResult no_url = run({"auth", "verify"}, {{"VAXTEL_API_KEY", "k"}});
  EXPECT_EQ(no_url.exit_code, 1) << no_url;
  EXPECT_TRUE(no_url.err.starts_with(k_not_authenticated_prefix)) << no_url;
  EXPECT_EQ(server.requests().size(), before);
}

// Only verify prepares a client, so only verify may log in with VAXTEL_USERNAME and
// VAXTEL_PASSWORD.
TEST_F(AuthCommands, OnlyVerifyLogsInWithTheEnvironmentsPassword) {
  const std::string url = server.url();
  // Stored URL and token, used by the cases that must not log in.
  const std::string stored = "url = \"" + url + "\"\ntoken = \"stored-token\"\n";
  // Builds the login request a case expects. The password is spliced into the JSON as is, so it
  // must need no escaping.
  const auto login = [](const std::string& password, int status, std::string reply) {
    return AlsoSent{.method = "POST",
                    .route = "/api/auth/login?",
                    .status = status,
                    .reply = std::move(reply),
                    .body = R"({"username":"ada","password":")" + password + R"("})"};
  };
  // Status, logout and an API-key login send no login, and logout uses the stored token. Verify,
  // with nothing stored, first logs in with VAXTEL_USERNAME and VAXTEL_PASSWORD and then asks with
  // the new token. After a refused login, verify exits 1 with only the not-authenticated text.
  const std::vector<GroupCase> cases = {
      // No login before status, logout or an API-key login.
      {.name = "status",
       .args = {"auth", "status"},
       .want_err = "Auth Status\n  URL: " + url + "\n  Auth Method: token\n  Token: stor...oken\n",
       .config_file = stored},
      {.name = "logout",
       .args = {"auth", "logout"},
       .method = "POST",
       .route = "/api/auth/logout?",
       .reply = "{}",
       .want_err = "Logged out. Credentials cleared.\n",
       .want_headers = {{"Authorization", "Bearer stored-token"}},
       .config_file = stored},
      {.name = "login with a key",
       .args = {"auth", "login", "--api-key", "K"},
       .want_err = "Saved API key to config.\n",
       .config_file = stored},
      // Nothing stored that would win over the password.
      {.name = "verify",
       .args = {"auth", "verify"},
       .want_err = "Verified\n  valid: true\n",
       .also_sent = {login(
                         "s3cret", 200,
                         R"({"token":"tok-1234567890","user":{"id":"u1","username":"ada","role":"admin","extra":1}})"),
                     {.method = "POST",
                      .route = "/api/auth/verify?",
                      .reply = R"({"valid":true})",
                      .headers = {{"Authorization", "Bearer tok-1234567890"}}}}},
      // A refused login leaves verify without a client; its own error is dropped.
      {.name = "verify after a refused login",
       .args = {"auth", "verify"},
       .want_err = cli::cli_error_to_string(cli::CliError::not_authenticated()) + "\n",
       .want_exit = 1,
       .env = {{"VAXTEL_PASSWORD", "wrong"}},
       .also_sent = {login("wrong", 401, "{}")}},
  };
  // The username and password come from the shared environment here, so every case runs with them
  // set and only verify may use them.
  check_cases(server, {}, cases,
              RunOptions{.env = {{"VAXTEL_URL", url}, {"VAXTEL_USERNAME", "ada"}, {"VAXTEL_PASSWORD", "s3cret"}}});
}

}  // namespace
}  // namespace vaxtel::test
