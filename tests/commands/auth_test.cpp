// The auth command run in-process against the loopback server: the login exchange, the
// configuration file it leaves (content and owner-only mode), logout, masked status, and
// verify, in human and JSON form.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

// Cases and run options name only what they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vaxtel::test {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

const std::string k_login_answer =
    R"({"token":"jwt-0123456789abcdef","user":{"id":"u1","username":"ada","role":"admin","isAdmin":true}})";

const std::string k_not_authenticated_prefix = "Not authenticated.\n\nFor agents / scripts (preferred):\n";

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class AuthE2e : public FakeServerTest {
 protected:
  RunResult run(const std::vector<std::string>& args, const Env& env = {}) {
    return run_in_process(args, RunOptions{.env = env, .home = &home});
  }

  TestHome home;
  fs::path file = home.config_home() / "vaxtel" / "config.toml";
};

TEST_F(AuthE2e, LoginStoresTheCredentialInAnOwnerOnlyFile) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string before;               // config.toml before the run, "" for none
    std::optional<std::string> body;  // the login request's body, when one must be sent
    std::string want_out;
    std::string want_err;
    std::optional<std::string> want_file;  // nullopt: no file
  };
  const std::string url = server.url();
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (!c.before.empty()) write_file(file, c.before);
    const auto before_count = server.requests().size();
    if (c.body) server.on("POST", "/api/auth/login?").with_body(*c.body).reply(200, k_login_answer);
    const RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before_count + (c.body ? 1 : 0));
    if (c.body) {
      EXPECT_EQ(requests.back().header("Content-Type"), "application/json");
      EXPECT_FALSE(requests.back().has_header("Authorization"));
      EXPECT_FALSE(requests.back().has_header("x-vaxtel-api-key"));
    }
    if (c.want_file) {
      EXPECT_EQ(read_file(file), *c.want_file);
      EXPECT_EQ(mode_of(file), 0600u);
    } else {
      EXPECT_EQ(read_file(file), c.before.empty() ? std::nullopt : std::optional(c.before));
    }
  }
}

TEST_F(AuthE2e, LoginFailuresLeaveTheFileAlone) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool sends;
    std::string want_message;
    std::string want_human = {};  // when it differs: the server's text escaped as one line
  };
  const std::string url = server.url();
  const std::vector<Case> cases = {
      {"no URL anywhere comes first", {"auth", "login", "-p", "b"}, false,
       "No Vaxtel URL configured.\nUse --url, set VAXTEL_URL=https://analytics.example.com, or run `vaxtel auth "
       "login --url <url>`."},
      {"no username", {"auth", "login", "--url", url, "-p", "b"}, false, "--username is required"},
      {"no password", {"auth", "login", "--url", url, "-u", "a"}, false, "--password is required"},
      {"refused", {"auth", "login", "--url", url, "-u", "a", "-p", "wrong"}, true,
       "Login failed: Invalid\tcredentials", "Login failed: Invalid\\tcredentials"},
  };
  server.on("POST", "/api/auth/login").reply(401, R"({"message":"Invalid\tcredentials"})").times(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before_count = server.requests().size();
    const RunResult human = run(c.args);
    EXPECT_EQ(human.exit_code, 1) << human;
    EXPECT_EQ(human.out, "");
    EXPECT_EQ(human.err, (c.want_human.empty() ? c.want_message : c.want_human) + "\n");

    std::vector<std::string> json_args = {"--json"};
    json_args.insert(json_args.end(), c.args.begin(), c.args.end());
    const RunResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 1) << json;
    EXPECT_EQ(json.out, nlohmann::json({{"error", c.want_message}}).dump() + "\n");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(server.requests().size(), before_count + (c.sends ? 2 : 0));
    EXPECT_FALSE(fs::exists(file));
  }
}

// A word after -p, --api-key or --token may be the credential meant for it: the usage
// error never repeats it.
TEST_F(AuthE2e, ACredentialBeginningWithADashIsNotEchoed) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"login password",
       {"auth", "login", "--url", server.url(), "-u", "a", "-p", "-x7secret"},
       "error: a value is required for '--password <PASSWORD>' but none was supplied\n\n"
       "  tip: to pass a value beginning with '-', use '--password=<PASSWORD>'\n" +
           usage_tail("vaxtel auth login [OPTIONS]")},
      {"login key",
       {"auth", "login", "--url", server.url(), "--api-key", "-x7secret"},
       "error: a value is required for '--api-key <API_KEY>' but none was supplied\n\n"
       "  tip: to pass a value beginning with '-', use '--api-key=<API_KEY>'\n" +
           usage_tail("vaxtel auth login [OPTIONS]")},
      {"global key",
       {"--url", server.url(), "--api-key", "-x7secret", "auth", "status"},
       "error: a value is required for '--api-key <API_KEY>' but none was supplied\n\n"
       "  tip: to pass a value beginning with '-', use '--api-key=<API_KEY>'\n" +
           usage_tail("vaxtel [OPTIONS] <COMMAND>")},
      {"global token",
       {"auth", "status", "--token", "-x7secret"},
       "error: a value is required for '--token <TOKEN>' but none was supplied\n\n"
       "  tip: to pass a value beginning with '-', use '--token=<TOKEN>'\n" +
           usage_tail("vaxtel auth status [OPTIONS]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 2) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.err.find("x7secret"), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(AuthE2e, LogoutTellsTheServerAndClearsBothCredentials) {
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
      server.on("POST", "/api/auth/logout?").with_header("Authorization", "Bearer tok-1").with_body("").reply(
          c.status, "");
    }
    const auto before_count = server.requests().size();
    // The environment's credential is not the one logout sends.
    const RunResult r = run(c.args, {{"VAXTEL_TOKEN", "env-token"}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(server.requests().size(), before_count + (c.status != 0 ? 1 : 0));
    EXPECT_EQ(read_file(file), c.want_file);
    EXPECT_EQ(mode_of(file), 0600u);
  }
}

TEST_F(AuthE2e, StatusShowsOnlyTheStoredSettingsMasked) {
  struct Case {
    std::string name;
    std::string stored;
    std::vector<std::string> args;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"nothing stored", "", {"auth", "status"}, "", "Auth Status\n  URL: (not set)\n  Auth Method: none\n"},
      {"20-character token",
       "url = \"https://a.test\"\ntoken = \"abcd0123456789wxyz99\"\ndefault_website_id = \"w1\"\n",
       {"auth", "status"},
       "",
       "Auth Status\n  URL: https://a.test\n  Auth Method: token\n  Token: abcd...yz99\n  Default Website: w1\n"},
      {"8-character token", "token = \"12345678\"\n", {"auth", "status"}, "",
       "Auth Status\n  URL: (not set)\n  Auth Method: token\n  Token: ****\n"},
      {"key and token, json",
       "token = \"tok-0123456789\"\napi_key = \"key-abcdefghij\"\n",
       {"auth", "status", "--json"},
       "{\n  \"api_key\": \"key-...ghij\",\n  \"auth_method\": \"api_key\",\n  \"default_website_id\": null,\n"
       "  \"token\": \"tok-...6789\",\n  \"url\": null\n}\n",
       ""},
  };
  // Options and environment play no part in what status reports.
  const Env env = {{"VAXTEL_URL", "https://env.test"}, {"VAXTEL_TOKEN", "env-token-0123456789"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (!c.stored.empty()) write_file(file, c.stored);
    const RunResult r = run(c.args, env);
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out.find("0123456789"), std::string::npos);
    EXPECT_EQ(r.err.find("0123456789"), std::string::npos);
  }
}

TEST_F(AuthE2e, VerifyAsksTheServerWithTheCurrentCredential) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    int status;  // 0: no request may arrive
    std::string reply;
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  const std::string url = server.url();
  const std::vector<Case> cases = {
      {"valid", {"--url", url, "auth", "verify"}, {{"VAXTEL_TOKEN", "tok-v"}}, 200,
       R"({"valid":true,"user":{"id":"u1"},"skip":null})", 0, "", "Verified\n  user: {\"id\":\"u1\"}\n  valid: true\n"},
      {"valid, json", {"auth", "verify", "--json"}, {{"VAXTEL_URL", url}, {"VAXTEL_TOKEN", "tok-v"}}, 200,
       R"({"valid":true,"a":1})", 0, "{\n  \"a\": 1,\n  \"valid\": true\n}\n", ""},
      {"refused", {"--url", url, "auth", "verify"}, {{"VAXTEL_TOKEN", "tok-v"}}, 401, "{}", 1, "",
       "Not authenticated\n"},
      {"refused, json", {"--url", url, "--json", "auth", "verify"}, {{"VAXTEL_TOKEN", "tok-v"}}, 403, "{}", 1,
       "{\"error\":\"Not authenticated\"}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/auth/verify?").with_header("Authorization", "Bearer tok-v").reply(c.status, c.reply);
    const RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }

  // A key but no URL anywhere: the client is missing, which is what verify reports.
  const RunResult no_url = run({"auth", "verify"}, {{"VAXTEL_API_KEY", "k"}});
  EXPECT_EQ(no_url.exit_code, 1) << no_url;
  EXPECT_TRUE(no_url.err.starts_with(k_not_authenticated_prefix)) << no_url;
}

}  // namespace
}  // namespace vaxtel::test
