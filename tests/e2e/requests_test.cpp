// The built binary against loopback servers on two addresses: redirects that would take a
// request body or a write to the other origin or make a write a read, a credential that a
// redirect chain would bring back, URL user info kept out of every
// stream, login answers with unusable tokens, the warning of `api` when it withholds the
// credential, its 2xx answers, the controls a terminal acts on escaped in printed JSON,
// standard input that cannot be read, URLs cleaned and encoded, a leap second.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::filesystem::path config_file(const TestHome& home) { return home.config_home() / "vaxtel" / "config.toml"; }

// A base server on 127.0.0.1 and another origin on 127.0.0.2.
class TwoOriginsE2e : public FakeServerTest {
 protected:
  void TearDown() override {
    FakeServerTest::TearDown();
    other.verify();
  }
  FakeServer other{"127.0.0.2"};
};

using RedirectE2e = TwoOriginsE2e;

TEST_F(RedirectE2e, ABodyIsNeverTakenToAnotherOrigin) {
  const std::string steal = "http://thief:PASSW0RD@127.0.0.2:" + std::to_string(other.port()) + "/steal";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string path;
    int status;
  };
  const Env with_key = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}};
  const std::vector<Case> cases = {
      {"auth login",
       {"auth", "login", "--url", server.url(), "-u", "admin", "-p", "S3CRET-PW"},
       {},
       "/api/auth/login",
       307},
      {"the automatic login",
       {"me"},
       {{"VAXTEL_URL", server.url()}, {"VAXTEL_USERNAME", "admin"}, {"VAXTEL_PASSWORD", "S3CRET-PW"}},
       "/api/auth/login",
       308},
      {"me password",
       {"me", "password", "--current", "S3CRET-PW", "--new", "n3w-PW"},
       with_key,
       "/api/me/password",
       307},
      {"api with a body",
       {"api", "-X", "PUT", "/api/x", "--body", R"({"password":"S3CRET-PW"})"},
       with_key,
       "/api/x",
       308},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on(c.name == "api with a body" ? "PUT" : "POST", c.path).redirect(c.status, steal);
    TestHome home;
    const RunResult r = run_cli(c.args, RunOptions{.env = c.env, .home = &home});
    EXPECT_EQ(r.exit_code, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "request to " + server.url() + c.path + " failed: refused to follow the redirect to " +
                         other.url() + "/steal: it would take the request body to another origin\n");
    EXPECT_FALSE(std::filesystem::exists(config_file(home))) << "nothing may be saved";
  }
  EXPECT_TRUE(other.requests().empty());
}

// A write that a redirect would make a GET of the new place is refused, not reported done.
TEST_F(RedirectE2e, AWriteIsNeverTurnedIntoARead) {
  server.on("POST", "/api/me/password").redirect(301, other.url() + "/api/me/password");
  const RunResult r = run_cli({"me", "password", "--current", "S3CRET-PW", "--new", "n3w-PW"},
                              RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "request to " + server.url() + "/api/me/password failed: refused to follow the redirect to " +
                       other.url() + "/api/me/password: it would turn a POST into a GET\n");
  EXPECT_TRUE(other.requests().empty());
}

// Another origin's success would be reported as the write done: a write goes no further
// than the origin it was sent to, with a body or without.
TEST_F(RedirectE2e, AWriteNeverFollowsARedirectToAnotherOrigin) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"share delete", {"share", "delete", "s1", "--yes"}, "DELETE", "/api/share/id/s1", 307},
      {"websites delete", {"websites", "delete", "x1"}, "DELETE", "/api/websites/x1", 301},
      {"users delete", {"users", "delete", "u1"}, "DELETE", "/api/users/u1", 302},
      {"websites reset", {"websites", "reset", "x1", "--yes"}, "POST", "/api/websites/x1/reset", 308},
      {"api -X DELETE", {"api", "-X", "DELETE", "/api/x"}, "DELETE", "/api/x", 308},
      {"api -X POST without a body", {"api", "-X", "POST", "/api/x"}, "POST", "/api/x", 307},
      {"api -X PUT without a body", {"api", "-X", "PUT", "/api/x"}, "PUT", "/api/x", 302},
  };
  for (const std::string mode : {"human", "json"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + mode);
      server.on(c.method, c.path).redirect(c.status, other.url() + "/moved" + c.path);
      std::vector<std::string> args = c.args;
      if (mode == "json") args.insert(args.begin(), "--json");
      const RunResult r = run_cli(args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
      const std::string message = "request to " + server.url() + c.path +
                                  " failed: refused to follow the redirect to " + other.url() + "/moved" + c.path +
                                  ": it would take a " + c.method + " to another origin";
      EXPECT_EQ(r.exit_code, 1) << r;
      if (mode == "json") {
        EXPECT_EQ(r.out, "{\"error\":\"" + message + "\"}\n");
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message + "\n");
      }
    }
  }
  EXPECT_TRUE(other.requests().empty());
}

// Once a request has been elsewhere, the URL it is sent on to is another server's choice,
// so coming back to the configured server it carries no credential; nor does one that
// began elsewhere ever gain it.
TEST_F(RedirectE2e, ACredentialNeverComesBackWithARedirectChain) {
  other.on("GET", "/hop").any_times().redirect(307, server.url() + "/api/users/admin-id");
  server.on("GET", "/api/users/admin-id")
      .any_times()
      .reply(200, R"({"id":"admin-id","name":"admin","username":"admin"})");
  server.on("GET", "/api/websites/x1").redirect(307, other.url() + "/hop");
  const std::string warning =
      "warning: the credential was not sent to " + server.url() + ", since another server's redirect led there\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want_err;  // empty: anything
  };
  const std::vector<Case> cases = {
      {"a typed call led away and back", {"websites", "get", "x1"}, ""},
      {"api led away and back", {"api", other.url() + "/hop"}, warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_cli(c.args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
    EXPECT_EQ(r.exit_code, 0) << r;
    if (!c.want_err.empty()) {
      EXPECT_EQ(r.err, c.want_err);
    }
  }
  int back = 0;
  for (const auto& request : server.requests()) {
    if (request.target != "/api/users/admin-id") continue;
    ++back;
    EXPECT_FALSE(request.has_header("x-vaxtel-api-key")) << request.describe();
  }
  EXPECT_EQ(back, 2);
}

class UserInfoE2e : public FakeServerTest {};

TEST_F(UserInfoE2e, NoStreamOfAnyCommandShowsThePassword) {
  server.on("GET", "/api/me").any_times().reply(200, R"({"username":"ann"})");
  server.on("GET", "/api/websites/w1/replays").any_times().reply(200, R"({"data":[{"id":"r1"}]})");
  server.on("GET", "/api/websites/w1/shares").any_times().reply(200, R"({"data":[{"id":"s1","slug":"abc"}]})");
  ClosedPort closed;
  const std::string host = server.url().substr(std::string("http://").size());
  const std::string base = "http://bob:PASSW0RD@" + host;
  const std::string masked = "http://bob:****@" + host;
  const std::string closed_host = closed.url().substr(std::string("http://").size());
  const std::string closed_base = "http://bob:PASSW0RD@" + closed_host;
  const Env with_key = {{"VAXTEL_URL", base}, {"VAXTEL_API_KEY", "k3y"}};
  const std::string stored = "url = \"" + base + "\"\napi_key = \"k3y\"\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string config;  // config.toml text, empty for none
    std::string want;    // a part of standard output or standard error
  };
  const std::vector<Case> cases = {
      {"request line", {"--verbose", "me"}, with_key, "", "GET " + server.url() + "/api/me"},
      {"api request line", {"--verbose", "api", "/api/me"}, with_key, "", "GET " + server.url() + "/api/me"},
      {"transport failure",
       {"me"},
       {{"VAXTEL_URL", closed_base}, {"VAXTEL_API_KEY", "k3y"}},
       "",
       "request to " + closed.url() + "/api/me failed: "},
      {"transport failure under --json",
       {"--json", "me"},
       {{"VAXTEL_URL", closed_base}, {"VAXTEL_API_KEY", "k3y"}},
       "",
       "request to " + closed.url() + "/api/me failed: "},
      {"login failure",
       {"auth", "login", "--url", closed_base, "-u", "a", "-p", "b"},
       {},
       "",
       "request to " + closed.url() + "/api/auth/login failed: "},
      {"unusable URL", {"api", "http://bob:PASSW0RD@h:99999/x"}, with_key, "", "invalid URL \"http://h:99999/x\""},
      {"playback link",
       {"replays", "list", "-w", "w1"},
       with_key,
       "",
       "Playback: " + server.url() + "/websites/w1/replays/r1"},
      {"playbackUrl",
       {"--json", "replays", "list", "-w", "w1"},
       with_key,
       "",
       "\"playbackUrl\": \"" + server.url() + "/websites/w1/replays/r1\""},
      {"share link", {"share", "list", "-w", "w1"}, with_key, "", "URL: " + server.url() + "/share/abc\n"},
      {"publicUrl",
       {"--json", "share", "list", "-w", "w1"},
       with_key,
       "",
       "\"publicUrl\": \"" + server.url() + "/share/abc\""},
      {"auth status", {"auth", "status"}, {}, stored, "URL: " + masked + "\n"},
      {"auth status --json", {"--json", "auth", "status"}, {}, stored, "\"url\": \"" + masked + "\""},
      {"config show", {"config", "show"}, {}, stored, "URL: " + masked + "\n"},
      {"config show --json", {"--json", "config", "show"}, {}, stored, "\"url\": \"" + masked + "\""},
      {"config set", {"config", "set", "url", base}, {}, "", "Set url = " + masked + "\n"},
      {"auth login with a key",
       {"--json", "auth", "login", "--api-key", "k3y", "--url", base},
       {},
       "",
       "\"url\": \"" + masked + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome home;
    if (!c.config.empty()) write_file(config_file(home), c.config);
    const RunResult r = run_cli(c.args, RunOptions{.env = c.env, .home = &home});
    EXPECT_TRUE(contains(r.out + r.err, c.want)) << r;
    EXPECT_FALSE(contains(r.out + r.err, "PASSW0RD")) << r;
  }

  // The value asked for is the value stored.
  TestHome home;
  ASSERT_EQ(run_cli({"config", "set", "url", base}, RunOptions{.home = &home}).exit_code, 0);
  EXPECT_EQ(read_file(config_file(home)), "url = \"" + base + "\"\n");
  const RunResult get = run_cli({"config", "get", "url"}, RunOptions{.home = &home});
  EXPECT_EQ(get.exit_code, 0) << get;
  EXPECT_EQ(get.out, base + "\n");
}

// Whatever a password holds and however long it is, no stream shows any of it: one with a
// "\" is refused before anything is sent (libcurl and the URL Standard would read its end
// in different places), and stored settings show any as "****".
TEST_F(UserInfoE2e, NoPartOfAnyPasswordIsShown) {
  server.on("GET", "/api/websites").any_times().reply(200, R"({"data":[]})");
  server.on("GET", "/api/websites/w1/replays").any_times().reply(200, R"({"data":[{"id":"r1"}]})");
  const std::string host = server.url().substr(std::string("http://").size());
  struct Case {
    std::string name;
    std::vector<std::string> args;  // given the URL and a key by flags, or by the stored settings
    bool stored;
    std::string want;  // a part of standard output or standard error
    std::string path;  // of the request, which the message of a refused URL names
  };
  for (const std::string password : {"S3CR3T%5Cpw", "S3CR3Tabcdpw", R"(S3CR3T\pw)"}) {
    const bool sendable = password.find('\\') == std::string::npos;
    const std::string url = "http://usr:" + password + "@" + host;
    // A URL that does not parse is shown without any of its user info.
    const std::string masked = (sendable ? "http://usr:****@" : "http://****@") + host;
    const std::vector<Case> cases = {
        {"request line",
         {"--verbose", "websites", "list"},
         false,
         "GET " + server.url() + "/api/websites ?",
         "/api/websites"},
        {"playback link",
         {"replays", "list", "-w", "w1"},
         false,
         "Playback: " + server.url() + "/websites/w1/replays/r1",
         "/api/websites/w1/replays"},
        {"config show", {"config", "show"}, true, "URL: " + masked + "\n", ""},
        {"auth status", {"auth", "status"}, true, "URL: " + masked + "\n", ""},
        {"config show --json", {"--json", "config", "show"}, true, "\"url\": \"" + masked + "\"", ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + password);
      TestHome home;
      std::vector<std::string> args = c.args;
      if (c.stored) {
        write_file(config_file(home), "url = '" + url + "'\napi_key = \"k3y\"\n");
      } else {
        args.insert(args.begin(), {"--url", url, "--api-key", "k3y"});
      }
      const std::size_t sent_before = server.requests().size();
      const RunResult r = run_cli(args, RunOptions{.home = &home});
      if (sendable || c.stored) {
        EXPECT_EQ(r.exit_code, 0) << r;
        EXPECT_TRUE(contains(r.out + r.err, c.want)) << r;
      } else {
        EXPECT_EQ(r.exit_code, 1) << r;
        EXPECT_TRUE(r.err.ends_with("invalid URL \"" + server.url() + c.path +
                                    R"(": its user info or host holds a "\" (write it as %5C))" + "\n"))
            << r;
        EXPECT_EQ(server.requests().size(), sent_before);
      }
      EXPECT_FALSE(contains(r.out + r.err, "S3CR")) << r;
    }
  }
}

// A user name without a password is the whole credential sent, and often a token; in a URL
// that does not parse, any part of the user info may be one.
TEST_F(UserInfoE2e, AUserNameWithoutAPasswordOrAnyUserInfoOfAUrlThatDoesNotParseIsShownMasked) {
  const std::string host = server.url().substr(std::string("http://").size());
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // a part of standard output or standard error
  };
  const std::vector<std::pair<std::string, std::string>> userinfos = {
      {"tokenonlyvalue", "****"}, {"tokenonlyvalue:", "****:****"}, {"tokenonlyvalue@h:x", "****"}};
  for (const auto& [userinfo, shown] : userinfos) {
    const std::string url = "http://" + userinfo + "@" + host;
    const std::string masked = "http://" + shown + "@" + host;
    const std::vector<Case> cases = {
        {"config show", {"config", "show"}, "URL: " + masked + "\n"},
        {"config show --json", {"--json", "config", "show"}, "\"url\": \"" + masked + "\""},
        {"auth status", {"auth", "status"}, "URL: " + masked + "\n"},
        {"auth status --json", {"--json", "auth", "status"}, "\"url\": \"" + masked + "\""},
        {"config set", {"config", "set", "url", url}, "Set url = " + masked + "\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + userinfo);
      TestHome home;
      write_file(config_file(home), "url = \"" + url + "\"\napi_key = \"k3y\"\n");
      const RunResult r = run_cli(c.args, RunOptions{.home = &home});
      EXPECT_EQ(r.exit_code, 0) << r;
      EXPECT_TRUE(contains(r.out + r.err, c.want)) << r;
      EXPECT_FALSE(contains(r.out + r.err, "tokenonly")) << r;
    }
  }
}

// A "/", "?" or "#" typed in a password ends the host part early, so the URL is invalid
// and no user info is found in it where it would be; the message leaves the password out
// all the same, as the base URL and as the api command's URL, in both modes.
TEST_F(UserInfoE2e, AnInvalidUrlsMessageLeavesOutAPasswordThatEndedTheHostPart) {
  const std::vector<std::string> passwords = {"PASS/W0RD", "PASS?W0RD", "PASS#W0RD", "PASS/@W0RD"};
  const std::string port_text = "Port number was not a decimal number between 0 and 65535";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
  };
  for (const std::string& password : passwords) {
    const std::string url = "http://bob:" + password + "@127.0.0.1:" + std::to_string(server.port());
    const std::vector<Case> cases = {
        {"--url", {"--url", url, "--api-key", "k3y", "me"}, {}},
        {"--url, with its request logged", {"--verbose", "--url", url, "--api-key", "k3y", "me"}, {}},
        {"api, with its request logged",
         {"--verbose", "api", url + "/api/me"},
         {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}},
        {"VAXTEL_URL under --json", {"--json", "me"}, {{"VAXTEL_URL", url}, {"VAXTEL_API_KEY", "k3y"}}},
        {"api", {"api", url + "/api/me"}, {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}},
        {"api under --json",
         {"--json", "api", url + "/api/me"},
         {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}},
        {"login", {"auth", "login", "--url", url, "-u", "a", "-p", "b"}, {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + password);
      TestHome home;
      const RunResult r = run_cli(c.args, RunOptions{.env = c.env, .home = &home});
      EXPECT_EQ(r.exit_code, 1) << r;
      EXPECT_TRUE(contains(r.out + r.err, "invalid URL ")) << r;
      EXPECT_TRUE(contains(r.out + r.err, server.url() + "/api/")) << r;
      EXPECT_TRUE(contains(r.out + r.err, port_text)) << r;
      EXPECT_FALSE(contains(r.out + r.err, "PASS")) << r;
      EXPECT_FALSE(contains(r.out + r.err, "W0RD")) << r;
    }
  }
  EXPECT_TRUE(server.requests().empty());
}

class LoginTokenE2e : public FakeServerTest {};

TEST_F(LoginTokenE2e, AnUnusableTokenIsAFailedLoginThatPrintsAndSavesNothing) {
  const std::string unfit = "Login failed: the token in the server's answer holds a control character or white space";
  struct Case {
    std::string name;
    std::string token_json;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"escape sequence", R"("eyJ\u001b[2J\u001b]0;pwned\u0007")", unfit},
      {"line break", R"("eyJ\r\nX-Evil: 1")", unfit},
      {"blank", R"("eyJ abc")", unfit},
      {"empty", R"("")", "Login failed: the server's answer holds an empty token"},
  };
  // No credential stored, so that `me` logs in.
  const std::string before = "url = \"http://old.example\"\ndefault_website_id = \"w1\"\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer =
        R"({"token":)" + c.token_json + R"(,"user":{"id":"u1","username":"ann","role":"admin"}})";
    server.on("POST", "/api/auth/login").times(3).reply(200, answer);
    const std::vector<std::vector<std::string>> runs = {
        {"auth", "login", "--url", server.url(), "-u", "ann", "-p", "pw", "--token-only"},
        {"auth", "login", "--url", server.url(), "-u", "ann", "-p", "pw"},
        {"me"},  // logs in with VAXTEL_USERNAME and VAXTEL_PASSWORD, then never asks for /api/me
    };
    for (const auto& args : runs) {
      SCOPED_TRACE(args.front() + " " + args.back());
      TestHome home;
      write_file(config_file(home), before);
      const Env env = args.front() == "me"
                          ? Env{{"VAXTEL_URL", server.url()}, {"VAXTEL_USERNAME", "ann"}, {"VAXTEL_PASSWORD", "pw"}}
                          : Env{};
      const RunResult r = run_cli(args, RunOptions{.env = env, .home = &home});
      EXPECT_EQ(r.exit_code, 1) << r;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.want_err + "\n");
      EXPECT_EQ(read_file(config_file(home)), before);
    }
  }
}

using WithheldCredentialE2e = TwoOriginsE2e;

TEST_F(WithheldCredentialE2e, ApiWarnsOnStandardErrorAndLeavesStandardOutputAlone) {
  other.on("GET", "/denied").times(2).reply(401, "who are you?");
  other.on("GET", "/fine").reply(200, R"({"ok":true})");
  server.on("GET", "/api/me").with_header("x-vaxtel-api-key", "k3y").reply(200, R"({"ok":true})");
  const std::string warning =
      "warning: the credential was not sent to " + other.url() + ", which is not the configured server\n";
  const std::string denied = "API error (401 Unauthorized): who are you?";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int want_exit;
    std::string want_out;
    std::string want_err;
  };
  const std::vector<Case> cases = {
      {"refused by the other origin", {"api", other.url() + "/denied"}, 1, "", warning + denied + "\n"},
      {"the same under --json",
       {"--json", "api", other.url() + "/denied"},
       1,
       "{\"error\":\"" + denied + "\"}\n",
       warning},
      {"answered by the other origin", {"api", other.url() + "/fine"}, 0, "{\n  \"ok\": true\n}\n", warning},
      {"the configured server", {"api", server.url() + "/api/me"}, 0, "{\n  \"ok\": true\n}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_cli(c.args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }
  for (const auto& request : other.requests()) EXPECT_FALSE(request.has_header("x-vaxtel-api-key"));
}

class ApiAnswerE2e : public FakeServerTest {
 protected:
  RunResult api(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"api"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_cli(argv, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
  }
};

TEST_F(ApiAnswerE2e, AnEmptyAnswerIsNullAndAPageThatIsNotJsonFails) {
  server.on("DELETE", "/api/x/1").reply(204);
  server.on("GET", "/api/page").reply(200, "<!doctype html><html><body>Sign in</body></html>");
  const RunResult deleted = api({"-X", "DELETE", "/api/x/1"});
  EXPECT_EQ(deleted.exit_code, 0) << deleted;
  EXPECT_EQ(deleted.out, "null\n");
  EXPECT_EQ(deleted.err, "");

  const RunResult page = api({"/api/page"});
  EXPECT_EQ(page.exit_code, 1) << page;
  EXPECT_EQ(page.out, "");
  EXPECT_EQ(page.err, "expected value at line 1 column 1\n");
}

// An answer's next line (U+0085) and right-to-left override (U+202E), raw or escaped in
// it, reach standard output as escapes, whichever command prints the JSON.
TEST_F(ApiAnswerE2e, ControlsATerminalActsOnAreWrittenAsEscapes) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string path;
    std::string answer;
    std::string want_out;
  };
  const std::vector<Case> cases = {
      {"api, the characters raw in the answer",
       {"api", "/api/x"},
       "/api/x",
       "{\"note\":\"invoice\xE2\x80\xAE"
       "fdp.exe\",\"name\":\"a\xC2\x85"
       "b\"}",
       "{\n  \"name\": \"a\\u0085b\",\n  \"note\": \"invoice\\u202efdp.exe\"\n}\n"},
      {"a list with --json, the characters escaped in the answer",
       {"--json", "websites", "list"},
       "/api/websites",
       R"({"data":[{"id":"w1","name":"a\u0085b","domain":"x\u202Ey"}],"count":1})",
       "{\n  \"count\": 1,\n  \"data\": [\n    {\n      \"domain\": \"x\\u202ey\",\n      \"id\": \"w1\",\n"
       "      \"name\": \"a\\u0085b\"\n    }\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", c.path).reply(200, c.answer);
    const RunResult r = run_cli(c.args, RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, "");
  }
}

class StdinE2e : public FakeServerTest {};

TEST_F(StdinE2e, AReadErrorIsReportedWithTheSystemsText) {
  server.on("POST", "/api/me").with_body(R"({"a":1})").reply(200, "{}");
  struct Case {
    std::string name;
    std::string shell;  // runs the binary, "$0", with its standard input set up
    int want_exit;
    std::string want_err;
  };
  const std::string run = "exec \"$0\" api -X POST /api/me --body @-";
  const std::vector<Case> cases = {
      {"a folder", run + " < /", 1, "Cannot read stdin: Is a directory\n"},
      {"a closed descriptor", run + " <&-", 1, "Cannot read stdin: Bad file descriptor\n"},
      {"a pipe reads whole", "printf '{\"a\": 1}' | " + run, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r =
        run_cli({"-c", c.shell, VAXTEL_BINARY},
                RunOptions{.program = "sh", .env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}});
    EXPECT_EQ(r.exit_code, c.want_exit) << r;
    EXPECT_EQ(r.err, c.want_err);
  }
  EXPECT_EQ(server.requests().size(), 1u) << "a failed read sends nothing";
}

class UrlE2e : public FakeServerTest {};

TEST_F(UrlE2e, BlanksAreStrippedAndWhatMayNotStandInATargetIsEncoded) {
  struct Case {
    std::string name;
    std::string base;
    std::string path;
    std::string want_target;
  };
  const std::vector<Case> cases = {
      {"blanks around the base URL", " \t" + server.url() + "/ \n", "/api/me", "/api/me"},
      {"tab and newline removed", server.url(), "/api/t\tab\nnl", "/api/tabnl"},
      {"path and query sets", server.url(), "/api/a b\"<>`{}^|'?q=x y\"'<>`",
       "/api/a%20b%22%3C%3E%60%7B%7D%5E|'?q=x%20y%22%27%3C%3E`"},
      {"non-ASCII", server.url(), "/api/caf\xC3\xA9", "/api/caf%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", c.want_target.find('?') == std::string::npos ? c.want_target + "?" : c.want_target)
        .reply(200, "1");
    const RunResult r = run_cli({"api", c.path}, RunOptions{.env = {{"VAXTEL_URL", c.base}, {"VAXTEL_API_KEY", "k"}}});
    EXPECT_EQ(r.exit_code, 0) << r;
    EXPECT_EQ(r.out, "1\n");
  }
}

class LeapSecondE2e : public FakeServerTest {};

TEST_F(LeapSecondE2e, SecondSixtyIsTheInstantAfterSecondFiftyNine) {
  // 2027-01-01T00:00:00Z, both times.
  server.on("GET", "/api/websites/w1/stats?startAt=1798761600000&endAt=1798761600000")
      .reply(200, R"({"pageviews":1,"visitors":1,"visits":1,"bounces":0,"totaltime":0})");
  const RunResult r =
      run_cli({"--json", "stats", "summary", "-w", "w1", "-s", "2026-12-31T23:59:60Z", "-e", "2027-01-01T00:00:00Z"},
              RunOptions{.env = {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k"}}});
  EXPECT_EQ(r.exit_code, 0) << r;
  EXPECT_TRUE(r.out.starts_with("{\n  \"pageviews\": 1,")) << r;
}

}  // namespace
}  // namespace vaxtel::test
