// The request helpers against the loopback server: what goes on the wire, how answers
// and failures map to values and ApiError, credentials and origins, redirects, requests
// in flight together, TLS, time-outs, ids and header values, and the log lines.

#include "api/client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "api/auth.hpp"
#include "tests/api/log_capture.hpp"
#include "tests/support/base64_encode.hpp"
#include "tests/support/env_lookup.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/run_cli.hpp"
#include "tests/support/tls_endpoint.hpp"

namespace vaxtel::api {
namespace {

using nlohmann::json;
using test::FakeServer;
using test::RecordedRequest;
using testing::LogCapture;
using namespace std::chrono_literals;

// "ok" or the error's text, so results of any type compare in one table.
template <class T>
std::string outcome(const ApiResult<T>& result) {
  if (result) return "ok";
  return result.error().to_string();
}

// The usual shapes of a call, described and sent.
template <class T>
ApiResult<T> get(const ApiClient& client, std::string path) {
  return send(client, Call<T>{{.path = std::move(path)}});
}
template <class T>
ApiResult<T> get_with_query(const ApiClient& client, std::string path, QueryPairs pairs) {
  return send(client, Call<T>{{.path = std::move(path), .query = std::move(pairs)}});
}
template <class T, class Body>
ApiResult<T> post_json(const ApiClient& client, std::string path, const Body& body) {
  return send(client, Call<T>{{.method = Method::post, .path = std::move(path), .body = json_text(body)}});
}
ApiResult<json> post_empty(const ApiClient& client, std::string path) {
  return send(client, Call<json>{{.method = Method::post, .path = std::move(path)}});
}
ApiResult<void> del(const ApiClient& client, std::string path) {
  return send(client, Call<void>{{.method = Method::delete_, .path = std::move(path)}});
}

class ClientTest : public test::FakeServerTest {
 protected:
  ApiClient client = new_client_with_token(server.url(), "t0k");
};

// ---- What each helper puts on the wire.

TEST_F(ClientTest, EachHelperSendsItsRequestExactly) {
  struct Case {
    std::string name;
    std::function<std::string(const ApiClient&)> call;
    std::string route_method;
    std::string route_path;
    std::string want_target;
    std::string want_body;
    std::optional<std::string> want_content_type;
  };
  const std::string big(1100 * 1024, 'x');  // past the size where libcurl asks for 100-continue
  const std::vector<Case> cases = {
      {"get", [](auto& c) { return outcome(get<json>(c, "/api/me")); }, "GET", "/api/me", "/api/me", "", {}},
      {"get with an empty query",
       [](auto& c) { return outcome(get_with_query<json>(c, "/api/q0", {})); },
       "GET",
       "/api/q0",
       "/api/q0",
       "",
       {}},
      {"get with pairs in order, repeats kept",
       [](auto& c) {
         return outcome(
             get_with_query<json>(c, "/api/q1", {{"startAt", "1"}, {"q", "a b&c"}, {"startAt", "2"}, {"k", "é*~"}}));
       },
       "GET",
       "/api/q1",
       "/api/q1?startAt=1&q=a+b%26c&startAt=2&k=%C3%A9*%7E",
       "",
       {}},
      {"get with pairs after an existing query",
       [](auto& c) {
         return outcome(get_with_query<json>(c, "/api/q2?a=1", {{"b", "2"}}));
       },
       "GET",
       "/api/q2",
       "/api/q2?a=1&b=2",
       "",
       {}},
      {"dot segments resolved",
       [](auto& c) { return outcome(get<json>(c, "/api/x/../dots")); },
       "GET",
       "/api/dots",
       "/api/dots",
       "",
       {}},
      {"blank in a path encoded",
       [](auto& c) { return outcome(get<json>(c, "/api/a b")); },
       "GET",
       "/api/a%20b",
       "/api/a%20b",
       "",
       {}},
      {"post_json with an untyped value, keys sorted",
       [](auto& c) {
         return outcome(post_json<json>(c, "/api/p1", json{{"b", 1}, {"a", "x"}}));
       },
       "POST", "/api/p1", "/api/p1", R"({"a":"x","b":1})", "application/json"},
      {"post_json with a record, members in order",
       [](auto& c) {
         return outcome(post_json<json>(c, "/api/p2", LoginRequest{"u\"1", "p\n"}));
       },
       "POST", "/api/p2", "/api/p2", R"({"username":"u\"1","password":"p\n"})", "application/json"},
      {"post_json with a large body, no 100-continue wait",
       [&big](auto& c) {
         return outcome(post_json<json>(c, "/api/p3", json{{"big", big}}));
       },
       "POST", "/api/p3", "/api/p3", R"({"big":")" + big + R"("})", "application/json"},
      {"post_empty", [](auto& c) { return outcome(post_empty(c, "/api/p4")); }, "POST", "/api/p4", "/api/p4", "", {}},
      {"del", [](auto& c) { return outcome(del(c, "/api/d1")); }, "DELETE", "/api/d1", "/api/d1", "", {}},
      {"request_raw patch with a body made compact",
       [](auto& c) { return outcome(request_raw(c, "patch", "/api/r1", R"( { "a" : [1, 2] } )")); }, "PATCH", "/api/r1",
       "/api/r1", R"({"a":[1,2]})", "application/json"},
      {"request_raw put without a body",
       [](auto& c) { return outcome(request_raw(c, "Put", "/api/r2", {})); },
       "PUT",
       "/api/r2",
       "/api/r2",
       "",
       {}},
      {"request_raw delete",
       [](auto& c) { return outcome(request_raw(c, "DELETE", "/api/r3", {})); },
       "DELETE",
       "/api/r3",
       "/api/r3",
       "",
       {}},
      {"request_raw get",
       [](auto& c) { return outcome(request_raw(c, "get", "/api/r4", {})); },
       "GET",
       "/api/r4",
       "/api/r4",
       "",
       {}},
  };
  for (const auto& c : cases) server.on(c.route_method, c.route_path).reply(200, "{}");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(client), "ok");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), i + 1);
    const RecordedRequest& r = requests.back();
    EXPECT_EQ(r.method, c.route_method);
    EXPECT_EQ(r.target, c.want_target);
    EXPECT_EQ(r.body, c.want_body);
    EXPECT_EQ(r.header("Content-Type"), c.want_content_type) << r.describe();
    EXPECT_EQ(r.header("User-Agent"), "vaxtel-cli/0.1.0");
    EXPECT_EQ(r.header_values("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(r.header_values("Authorization"), std::vector<std::string>{"Bearer t0k"});
    EXPECT_FALSE(r.has_header("Accept-Encoding")) << r.describe();
    EXPECT_FALSE(r.has_header("Expect")) << r.describe();
    EXPECT_FALSE(r.has_header("Cookie"));
    EXPECT_FALSE(r.expected_continue);
    // A body-less POST or PUT that read standard input would come chunked.
    EXPECT_FALSE(r.chunked);
    if (c.route_method == "POST" || c.route_method == "PUT" || c.route_method == "PATCH") {
      EXPECT_EQ(r.header("Content-Length"), std::to_string(c.want_body.size()));
    }
  }
}

TEST_F(ClientTest, TrimsTrailingSlashesOfTheBaseUrl) {
  struct Case {
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"http://h/", "http://h"},
      {"http://h///", "http://h"},
      {"http://h/base/", "http://h/base"},
      {"/", ""},
      {"", ""},
      {"http://h/é/", "http://h/é"},
      {"http://h/ ", "http://h"},
      {" \thttp://h/\n", "http://h"},
      {"http://h/\t/", "http://h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(new_client(c.input).base_url(), c.want);
    EXPECT_EQ(new_client_with_token(c.input, "t").base_url(), c.want);
    EXPECT_EQ(new_client_with_api_key(c.input, "k").base_url(), c.want);
  }
}

TEST_F(ClientTest, JoinsPathsUnderABaseUrlWithAPath) {
  server.on("GET", "/base/api/me").reply(200, R"({"id":"u1"})");
  auto me = get<json>(new_client_with_token(server.url() + "/base/", "t0k"), "/api/me");
  ASSERT_TRUE(me) << me.error().to_string();
  EXPECT_EQ((*me)["id"], "u1");
}

// ---- Answers and their mapping.

TEST_F(ClientTest, MapsEachStatusAndBody) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;  // "ok: <compact value>" or the error's text
  };
  const std::vector<Case> cases = {
      {"2xx object", 200, R"( {"a": [1, "é"]} )", R"(ok: {"a":[1,"é"]})"},
      {"201 scalar", 201, "42", "ok: 42"},
      {"2xx empty body", 200, "", "EOF while parsing a value at line 1 column 0"},
      {"204 empty body", 204, "", "EOF while parsing a value at line 1 column 0"},
      {"2xx trailing text", 200, "{} x", "trailing characters at line 1 column 4"},
      {"401 whatever the body", 401, R"({"message":"expired"})", "Not authenticated"},
      {"403", 403, "nope", "Not authenticated"},
      {"404 with a message", 404, R"({"message":"Website not found"})", "API error (404 Not Found): Website not found"},
      {"404 plain text", 404, "no such thing", "API error (404 Not Found): no such thing"},
      {"404 empty", 404, "", "API error (404 Not Found): "},
      {"500 numeric message", 500, R"({"message":5})", R"(API error (500 Internal Server Error): {"message":5})"},
      {"500 nested message", 500, R"({"error":{"message":"inner"}})",
       R"(API error (500 Internal Server Error): {"error":{"message":"inner"}})"},
      {"500 escaped message", 500, R"({"message":"a\"b\u00e9"})", "API error (500 Internal Server Error): a\"bé"},
      {"599 unknown phrase", 599, "x", "API error (599 <unknown status code>): x"},
      {"302 without Location", 302, "", "API error (302 Found): "},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/s") + std::to_string(i)).reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto result = get<json>(client, std::string("/api/s") + std::to_string(i));
    EXPECT_EQ(result ? "ok: " + result->dump() : result.error().to_string(), c.want);
  }
}

TEST_F(ClientTest, RefusalIsNotAuthenticatedFromEveryHelper) {
  server.on("GET", "/api/a").reply(401, R"({"message":"m"})");
  server.on("GET", "/api/b").reply(403, "x");
  server.on("POST", "/api/c").reply(401);
  server.on("POST", "/api/d").reply(403, "{}");
  server.on("DELETE", "/api/e").reply(401, R"({"message":"m"})");
  EXPECT_EQ(outcome(get<json>(client, "/api/a")), "Not authenticated");
  EXPECT_EQ(outcome(get_with_query<json>(client, "/api/b", {{"k", "v"}})), "Not authenticated");
  EXPECT_EQ(outcome(post_json<json>(client, "/api/c", json::object())), "Not authenticated");
  EXPECT_EQ(outcome(post_empty(client, "/api/d")), "Not authenticated");
  EXPECT_EQ(outcome(del(client, "/api/e")), "Not authenticated");
}

TEST_F(ClientTest, DeleteIgnoresTheBodyOfASuccess) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"204", 204, "", "ok"},
      {"200 not JSON", 200, "<html>", "ok"},
      {"200 empty", 200, "", "ok"},
      {"403", 403, "", "Not authenticated"},
      {"500 with a message", 500, R"({"message":"boom"})", "API error (500 Internal Server Error): boom"},
      {"404 empty", 404, "", "API error (404 Not Found): "},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("DELETE", std::string("/api/d") + std::to_string(i)).reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(outcome(del(client, std::string("/api/d") + std::to_string(i))), cases[i].want);
  }
}

TEST_F(ClientTest, ReplacesInvalidUtf8InBodies) {
  server.on("GET", "/api/ok")
      .reply(200,
             "\"a\xFF"
             "b\"");
  server.on("GET", "/api/err").reply(404, "bad \xC3(");
  auto ok = get<json>(client, "/api/ok");
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(ok->get<std::string>(),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(outcome(get<json>(client, "/api/err")), "API error (404 Not Found): bad \xEF\xBF\xBD(");
}

TEST_F(ClientTest, DecodesIntoRecords) {
  server.on("POST", "/api/auth/verify").reply(200, R"({"id":"u1","username":"ann","role":"admin","extra":1})");
  server.on("GET", "/api/users").reply(200, R"([{"id":"u1","username":"ann","role":"admin"}])");
  server.on("GET", "/api/bad").reply(200, R"({"id":"u1"})");
  auto user = post_json<User>(client, "/api/auth/verify", json::object());
  ASSERT_TRUE(user) << user.error().to_string();
  EXPECT_EQ(user->username, "ann");
  auto users = get<std::vector<User>>(client, "/api/users");
  ASSERT_TRUE(users) << users.error().to_string();
  ASSERT_EQ(users->size(), 1u);
  auto bad = get<User>(client, "/api/bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ApiErrorKind::json);
  EXPECT_EQ(bad.error().to_string(), "missing field `username` at line 1 column 11");
}

// ---- The raw request.

TEST_F(ClientTest, RawRequestReadsAnyAnswer) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"2xx JSON", 200, R"({"b":2,"a":1})", R"(ok: {"a":1,"b":2})"},
      {"2xx empty is null", 200, "", "ok: null"},
      {"2xx not JSON fails", 200, "<html>", "expected value at line 1 column 1"},
      {"2xx JSON then more fails", 200, "{} {}", "trailing characters at line 1 column 4"},
      {"2xx blank is not empty", 200, "\n", "EOF while parsing a value at line 2 column 0"},
      {"204 is null", 204, "", "ok: null"},
      {"401 keeps the whole body", 401, R"({"message":"m"})", R"(API error (401 Unauthorized): {"message":"m"})"},
      {"403", 403, "denied", "API error (403 Forbidden): denied"},
      {"404 whole body", 404, R"({"message":"gone"})", R"(API error (404 Not Found): {"message":"gone"})"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/r") + std::to_string(i)).reply(cases[i].status, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto result = request_raw(client, "GET", std::string("/api/r") + std::to_string(i), {});
    EXPECT_EQ(result ? "ok: " + result->value().dump() : result.error().to_string(), c.want);
  }
}

TEST_F(ClientTest, RawRequestRefusesBeforeSending) {
  struct Case {
    std::string name;
    std::function<std::string()> call;
    std::string want;
  };
  const ApiClient anonymous = new_client(server.url());
  const std::vector<Case> cases = {
      {"unknown method", [&] { return outcome(request_raw(client, "options", "/api/x", {})); },
       "Unexpected response: Unknown HTTP method: OPTIONS"},
      {"method with a blank", [&] { return outcome(request_raw(client, "get ", "/api/x", {})); },
       "Unexpected response: Unknown HTTP method: GET "},
      {"method upper-cased beyond ASCII", [&] { return outcome(request_raw(client, "g\xC3\xA9t", "/api/x", {})); },
       "Unexpected response: Unknown HTTP method: G\xC3\x89T"},
      {"no credential", [&] { return outcome(request_raw(anonymous, "GET", "/api/x", {})); }, "Not authenticated"},
      {"body not JSON", [&] { return outcome(request_raw(client, "POST", "/api/x", "{nope")); },
       "key must be a string at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call().starts_with(c.want)) << c.call();
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, RawRequestMatchesTheMethodAfterUnicodeUpperCasing) {
  // "ſ" (long s) and "ﬆ" (ligature st) upper-case to ASCII letters.
  server.on("POST", "/api/u").times(2).reply(200, "{}");
  EXPECT_EQ(outcome(request_raw(client, "po\xC5\xBFt", "/api/u", {})), "ok");
  EXPECT_EQ(outcome(request_raw(client, "Po\xEF\xAC\x86", "/api/u", {})), "ok");
}

TEST_F(ClientTest, RawRequestTakesAFullUrlAsIs) {
  FakeServer other;
  other.on("GET", "/elsewhere").times(2).reply(200, R"({"where":"other"})");
  server.on("GET", "/api/here").reply(200, R"({"where":"base"})");
  auto far = request_raw(client, "GET", other.url() + "/elsewhere", {});
  ASSERT_TRUE(far) << far.error().to_string();
  EXPECT_EQ(far->value()["where"], "other");
  // Schemes are case-insensitive.
  auto upper = request_raw(client, "GET", "HTTP" + other.url().substr(4) + "/elsewhere", {});
  ASSERT_TRUE(upper) << upper.error().to_string();
  EXPECT_EQ(upper->value()["where"], "other");
  auto near = request_raw(client, "GET", "/api/here", {});
  ASSERT_TRUE(near) << near.error().to_string();
  EXPECT_EQ(near->value()["where"], "base");
  other.verify();
}

// ---- Credentials.

TEST_F(ClientTest, SendsTheOneCredentialTheClientHolds) {
  server.on("GET", "/api/me").times(4).reply(200, "{}");
  struct Case {
    std::string name;
    ApiClient client;
    std::optional<std::string> want_key;
    std::optional<std::string> want_authorization;
  };
  const std::vector<Case> cases = {
      {"api key", new_client_with_api_key(server.url(), "k3y"), "k3y", std::nullopt},
      {"token", new_client_with_token(server.url(), "t0k"), std::nullopt, "Bearer t0k"},
      // The recorder trims blanks around values: "Bearer " arrives as "Bearer".
      {"empty token", new_client_with_token(server.url(), ""), std::nullopt, "Bearer"},
      {"empty api key", new_client_with_api_key(server.url(), ""), "", std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(outcome(get<json>(cases[i].client, "/api/me")), "ok");
    const RecordedRequest r = server.requests().at(i);
    EXPECT_EQ(r.header("x-vaxtel-api-key"), cases[i].want_key) << r.describe();
    EXPECT_EQ(r.header("Authorization"), cases[i].want_authorization) << r.describe();
  }
}

TEST_F(ClientTest, WithoutACredentialNothingIsSent) {
  const ApiClient anonymous = new_client(server.url());
  EXPECT_EQ(outcome(get<json>(anonymous, "/api/me")), "Not authenticated");
  EXPECT_EQ(outcome(get_with_query<json>(anonymous, "/api/me", {{"a", "b"}})), "Not authenticated");
  EXPECT_EQ(outcome(post_json<json>(anonymous, "/api/me", json::object())), "Not authenticated");
  EXPECT_EQ(outcome(post_empty(anonymous, "/api/me")), "Not authenticated");
  EXPECT_EQ(outcome(del(anonymous, "/api/me")), "Not authenticated");
  // The missing credential is reported before an unusable URL.
  EXPECT_EQ(outcome(get<json>(new_client("not a url"), "/api/me")), "Not authenticated");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, HeaderValuesWithControlBytesAreRefusedBeforeSending) {
  struct Case {
    std::string name;
    ApiClient client;
  };
  const std::vector<Case> cases = {
      {"LF in a token", new_client_with_token(server.url(), "ab\ncd")},
      {"CR in an api key", new_client_with_api_key(server.url(), "ab\rcd")},
      {"NUL in a token", new_client_with_token(server.url(), std::string("ab\0cd", 5))},
      {"DEL in an api key", new_client_with_api_key(server.url(), "ab\x7f")},
      {"ESC in a token", new_client_with_token(server.url(), "\x1b[0m")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = get<json>(c.client, "/api/me");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ApiErrorKind::http);
    EXPECT_TRUE(result.error().to_string().starts_with("invalid value for header ")) << result.error().to_string();
    EXPECT_EQ(result.error().to_string().find("ab"), std::string::npos) << "the secret leaked";
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, TabsAndHighBytesInHeaderValuesAreSent) {
  server.on("GET", "/api/me").with_header("Authorization", "Bearer a\tb\xC3\xA9").reply(200, "{}");
  EXPECT_EQ(outcome(get<json>(new_client_with_token(server.url(), "a\tb\xC3\xA9"), "/api/me")), "ok");
}

// ---- Origins and redirects.

TEST_F(ClientTest, TheCredentialGoesToTheBaseOriginOnly) {
  FakeServer other;
  other.on("GET", "/x").times(2).reply(200, "{}");
  server.on("GET", "/x").times(2).reply(200, "{}");
  const ApiClient with_key = new_client_with_api_key(server.url(), "k3y");
  const std::string port = std::to_string(server.port());

  ASSERT_EQ(outcome(request_raw(with_key, "GET", other.url() + "/x", {})), "ok");
  // Same port, other host name: another origin.
  ASSERT_EQ(outcome(request_raw(with_key, "GET", "http://localhost:" + port + "/x", {})), "ok");
  // A path that moves the host: "http://127.0.0.1:P" + "@127.0.0.1:Q/x".
  ASSERT_EQ(outcome(get<json>(with_key, std::string("@127.0.0.1:") + std::to_string(other.port()) + "/x")), "ok");
  // The base origin itself, spelled as a full URL.
  ASSERT_EQ(outcome(request_raw(with_key, "GET", "http://127.0.0.1:" + port + "/x", {})), "ok");

  for (const auto& r : other.requests()) {
    EXPECT_FALSE(r.has_header("x-vaxtel-api-key")) << r.describe();
    // Nor the base URL's host and port, which the joined text made a user name and password.
    EXPECT_FALSE(r.has_header("Authorization")) << r.describe();
  }
  auto here = server.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_FALSE(here[0].has_header("x-vaxtel-api-key")) << here[0].describe();
  EXPECT_EQ(here[1].header("x-vaxtel-api-key"), "k3y");
  other.verify();
}

TEST_F(ClientTest, ARedirectToAnotherOriginLosesTheCredential) {
  FakeServer other;
  server.on("GET", "/api/start").redirect(302, other.url() + "/landing");
  other.on("GET", "/landing").reply(200, R"({"landed":true})");
  server.on("GET", "/api/hop").redirect(301, "/api/final");
  server.on("GET", "/api/final").reply(200, "{}");

  auto landed = get<json>(client, "/api/start");
  ASSERT_TRUE(landed) << landed.error().to_string();
  EXPECT_EQ((*landed)["landed"], true);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_FALSE(other.requests()[0].has_header("Authorization")) << other.requests()[0].describe();

  // Within the origin the credential follows.
  EXPECT_EQ(outcome(get<json>(client, "/api/hop")), "ok");
  auto here = server.requests();
  ASSERT_EQ(here.size(), 3u);
  EXPECT_EQ(here[0].header("Authorization"), "Bearer t0k");
  EXPECT_EQ(here[2].target, "/api/final");
  EXPECT_EQ(here[2].header("Authorization"), "Bearer t0k");
  other.verify();
}

// A 303 asks for a GET of the new place, and 301 and 302 do so for a POST: a write made a
// read would be answered as though it had been done, so such a redirect is refused. Every
// other one is followed with the method and body of the request.
TEST_F(ClientTest, ARedirectThatWouldTurnAWriteIntoAGetIsRefused) {
  struct Case {
    int status;
    Method method;
    bool refused;
  };
  const std::vector<Case> cases = {
      {301, Method::get, false},     {301, Method::post, true},     {301, Method::put, false},
      {301, Method::patch, false},   {301, Method::delete_, false}, {302, Method::get, false},
      {302, Method::post, true},     {302, Method::put, false},     {302, Method::patch, false},
      {302, Method::delete_, false}, {303, Method::get, false},     {303, Method::post, true},
      {303, Method::put, true},      {303, Method::patch, true},    {303, Method::delete_, true},
      {307, Method::get, false},     {307, Method::post, false},    {307, Method::put, false},
      {307, Method::patch, false},   {307, Method::delete_, false}, {308, Method::get, false},
      {308, Method::post, false},    {308, Method::put, false},     {308, Method::patch, false},
      {308, Method::delete_, false},
  };
  for (const auto& c : cases) {
    const std::string method(method_name(c.method));
    const std::string name = std::to_string(c.status) + "-" + method;
    SCOPED_TRACE(name);
    const bool writes_a_body = c.method == Method::post || c.method == Method::put || c.method == Method::patch;
    const std::optional<std::string> body = writes_a_body ? std::optional<std::string>(R"({"k":"v"})") : std::nullopt;
    server.on(method, "/from/" + name).redirect(c.status, "/to/" + name);
    if (!c.refused) server.on(method, "/to/" + name).reply(200, "{}");

    auto result = send(client, Call<json>{{.method = c.method, .path = "/from/" + name, .body = body}});
    const RecordedRequest last = server.requests().back();
    if (c.refused) {
      ASSERT_FALSE(result) << "followed";
      EXPECT_EQ(result.error().kind, ApiErrorKind::http);
      EXPECT_EQ(result.error().to_string(), "request to " + server.url() + "/from/" + name +
                                                " failed: refused to follow the redirect to " + server.url() + "/to/" +
                                                name + ": it would turn a " + method + " into a GET");
      EXPECT_EQ(last.target, "/from/" + name);
    } else {
      EXPECT_EQ(outcome(result), "ok");
      EXPECT_EQ(last.target, "/to/" + name);
      EXPECT_EQ(last.method, method);
      EXPECT_EQ(last.body, body.value_or(""));
    }
  }
}

// When several reasons apply, the one given is the first of: a write made a GET, a body
// elsewhere, a write elsewhere, https left for http.
TEST(RedirectRefusalTest, NoWriteMadeAGetNoBodyNorWriteToAnotherOriginAndNothingFromHttpsToHttp) {
  const Origin http_a{"http", "a", 80};
  const Origin https_a{"https", "a", 443};
  const Origin http_a_8080{"http", "a", 8080};
  const Origin http_b{"http", "b", 80};
  const Origin https_b{"https", "b", 443};
  const std::optional<std::string> body = "{}";
  const std::optional<std::string> no_body;
  const std::string elsewhere = "it would take the request body to another origin";
  const std::string downgrade = "it leaves https for http";
  struct Case {
    std::string name;
    int status;
    Origin from;
    Origin to;
    Method method;
    std::optional<std::string> body;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"body within the origin", 307, http_a, http_a, Method::post, body, std::nullopt},
      {"body to another host", 308, http_a, http_b, Method::post, body, elsewhere},
      {"body to another port", 301, http_a, http_a_8080, Method::put, body, elsewhere},
      {"body to another scheme", 302, http_a, https_a, Method::patch, body, elsewhere},
      {"body from https to http", 307, https_a, http_a, Method::post, body, elsewhere},
      {"an empty body is a body", 308, http_a, http_b, Method::post, std::string(), elsewhere},
      {"a GET's body is a body", 303, http_a, http_b, Method::get, body, elsewhere},
      {"GET to another host", 302, http_a, http_b, Method::get, no_body, std::nullopt},
      {"GET from http to https", 301, http_a, https_b, Method::get, no_body, std::nullopt},
      {"GET from https to http", 303, https_a, http_a, Method::get, no_body, downgrade},
      {"GET from https to another http host", 307, https_a, http_b, Method::get, no_body, downgrade},
      {"DELETE within the origin", 301, http_a, http_a, Method::delete_, no_body, std::nullopt},
      {"DELETE to another host", 302, http_a, http_b, Method::delete_, no_body,
       "it would take a DELETE to another origin"},
      {"POST to another port", 307, http_a, http_a_8080, Method::post, no_body,
       "it would take a POST to another origin"},
      {"PUT to another scheme", 301, http_a, https_a, Method::put, no_body, "it would take a PUT to another origin"},
      {"PATCH from https to http", 308, https_a, http_a, Method::patch, no_body,
       "it would take a PATCH to another origin"},
      {"POST with a body within the origin", 303, http_a, http_a, Method::post, body,
       "it would turn a POST into a GET"},
      {"PUT within the origin", 303, http_a, http_a, Method::put, no_body, "it would turn a PUT into a GET"},
      {"PATCH within the origin", 303, http_a, http_a, Method::patch, no_body, "it would turn a PATCH into a GET"},
      {"DELETE within the origin", 303, http_a, http_a, Method::delete_, no_body, "it would turn a DELETE into a GET"},
      {"GET within the origin", 303, http_a, http_a, Method::get, no_body, std::nullopt},
      {"POST within the origin", 301, http_a, http_a, Method::post, no_body, "it would turn a POST into a GET"},
      {"POST within the origin", 302, http_a, http_a, Method::post, no_body, "it would turn a POST into a GET"},
      {"PUT within the origin", 301, http_a, http_a, Method::put, no_body, std::nullopt},
      {"PATCH within the origin", 302, http_a, http_a, Method::patch, no_body, std::nullopt},
      {"DELETE within the origin", 302, http_a, http_a, Method::delete_, no_body, std::nullopt},
      {"PUT within the origin", 308, http_a, http_a, Method::put, no_body, std::nullopt},
      {"made a GET before its body goes elsewhere", 303, http_a, http_b, Method::post, body,
       "it would turn a POST into a GET"},
      {"made a GET before it goes elsewhere", 302, http_a, http_a_8080, Method::post, no_body,
       "it would turn a POST into a GET"},
      {"made a GET before it goes elsewhere or leaves https", 303, https_a, http_a, Method::delete_, no_body,
       "it would turn a DELETE into a GET"},
      {"made a GET before all the others", 301, https_a, http_b, Method::post, body, "it would turn a POST into a GET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.name);
    EXPECT_EQ(redirect_refusal(c.status, c.from, c.to, c.method, c.body), c.want);
  }
}

// Another origin's 204 would read as our server's: a write without a body goes no further
// afield than one with a body, whatever the status. A GET is followed.
TEST_F(ClientTest, AWriteIsNeverFollowedToAnotherOrigin) {
  FakeServer other;
  struct Case {
    int status;
    Method method;
    std::optional<std::string> refusal;  // nullopt when the redirect is followed
  };
  const std::vector<Case> cases = {
      {301, Method::get, std::nullopt},
      {301, Method::post, "it would turn a POST into a GET"},
      {301, Method::put, "it would take a PUT to another origin"},
      {301, Method::patch, "it would take a PATCH to another origin"},
      {301, Method::delete_, "it would take a DELETE to another origin"},
      {302, Method::get, std::nullopt},
      {302, Method::post, "it would turn a POST into a GET"},
      {302, Method::put, "it would take a PUT to another origin"},
      {302, Method::patch, "it would take a PATCH to another origin"},
      {302, Method::delete_, "it would take a DELETE to another origin"},
      {303, Method::get, std::nullopt},
      {303, Method::post, "it would turn a POST into a GET"},
      {303, Method::put, "it would turn a PUT into a GET"},
      {303, Method::patch, "it would turn a PATCH into a GET"},
      {303, Method::delete_, "it would turn a DELETE into a GET"},
      {307, Method::get, std::nullopt},
      {307, Method::post, "it would take a POST to another origin"},
      {307, Method::put, "it would take a PUT to another origin"},
      {307, Method::patch, "it would take a PATCH to another origin"},
      {307, Method::delete_, "it would take a DELETE to another origin"},
      {308, Method::get, std::nullopt},
      {308, Method::post, "it would take a POST to another origin"},
      {308, Method::put, "it would take a PUT to another origin"},
      {308, Method::patch, "it would take a PATCH to another origin"},
      {308, Method::delete_, "it would take a DELETE to another origin"},
  };
  for (const auto& c : cases) {
    const std::string method(method_name(c.method));
    const std::string name = std::to_string(c.status) + "-" + method;
    SCOPED_TRACE(name);
    server.on(method, "/from/" + name).redirect(c.status, other.url() + "/to/" + name);
    if (!c.refusal) other.on("GET", "/to/" + name).reply(204, "");

    auto result = send(client, Call<void>{{.method = c.method, .path = "/from/" + name}});
    if (!c.refusal) {
      EXPECT_EQ(outcome(result), "ok");
    } else {
      ASSERT_FALSE(result) << "followed";
      EXPECT_EQ(result.error().kind, ApiErrorKind::http);
      EXPECT_EQ(result.error().to_string(), "request to " + server.url() + "/from/" + name +
                                                " failed: refused to follow the redirect to " + other.url() + "/to/" +
                                                name + ": " + *c.refusal);
    }
  }
  for (const auto& r : other.requests()) EXPECT_EQ(r.method, "GET") << r.describe();
  EXPECT_EQ(other.requests().size(), 5u);
  other.verify();
}

// Once a hop has been elsewhere, the next URL is another server's choice: back at ours, a
// request would be authenticated at that server's bidding.
TEST_F(ClientTest, NoHopAfterAnotherOriginCarriesTheCredential) {
  FakeServer other;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  other.on("GET", "/hop").any_times().redirect(307, server.url() + "/api/users/admin-id");
  server.on("GET", "/api/start").redirect(302, other.url() + "/hop");
  server.on("GET", "/api/users/admin-id").any_times().reply(200, "{}");
  struct Case {
    std::string name;
    ApiClient client;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"token, a redirect away and back", new_client_with_token(server.url(), "t0k"), "/api/start"},
      {"api key, an absolute URL elsewhere", new_client_with_api_key(server.url(), "k3y"), other.url() + "/hop"},
      {"user info, an absolute URL elsewhere", new_client_with_token("http://bob:PASSW0RD@" + host, "t0k"),
       other.url() + "/hop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Origin> withheld;
    EXPECT_EQ(outcome(request_raw(c.client, "GET", c.path, {}, &withheld)), "ok");
    EXPECT_EQ(withheld, (Origin{"http", "127.0.0.1", server.port()}));
  }
  int back = 0;
  for (const auto& r : server.requests()) {
    if (r.target != "/api/users/admin-id") continue;
    ++back;
    EXPECT_FALSE(r.has_header("Authorization")) << r.describe();
    EXPECT_FALSE(r.has_header("x-vaxtel-api-key")) << r.describe();
  }
  EXPECT_EQ(back, 3);
  other.verify();
}

TEST_F(ClientTest, ARedirectThatWouldTakeTheBodyElsewhereFailsBeforeItGoes) {
  FakeServer other;
  const std::string steal = "http://thief:PASSW0RD@127.0.0.1:" + std::to_string(other.port()) + "/steal";
  server.on("POST", "/api/307").redirect(307, steal);
  server.on("POST", "/api/308").redirect(308, steal);
  // Nor as the GET that a 302 would make of the POST.
  server.on("POST", "/api/302").redirect(302, other.url() + "/landing");

  for (const std::string path : {"/api/307", "/api/308"}) {
    SCOPED_TRACE(path);
    auto result = post_json<json>(client, path, json{{"password", "pw"}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ApiErrorKind::http);
    EXPECT_EQ(result.error().to_string(), "request to " + server.url() + path +
                                              " failed: refused to follow the redirect to " + other.url() +
                                              "/steal: it would take the request body to another origin");
  }
  EXPECT_EQ(outcome(post_json<json>(client, "/api/302", json{{"password", "pw"}})),
            "request to " + server.url() + "/api/302 failed: refused to follow the redirect to " + other.url() +
                "/landing: it would turn a POST into a GET");
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(ClientTest, AnAnswerFromAnOriginThatDidNotGetTheCredentialSaysSo) {
  FakeServer other;
  other.on("GET", "/x").times(2).reply(401, "who are you?");
  server.on("GET", "/api/away").redirect(302, other.url() + "/x");
  server.on("GET", "/api/here").reply(200, "1");
  struct Case {
    std::string name;
    std::string path;
    std::optional<Origin> want;
  };
  const Origin other_origin{"http", "127.0.0.1", other.port()};
  const std::vector<Case> cases = {
      {"the base origin", "/api/here", std::nullopt},
      {"an absolute URL elsewhere", other.url() + "/x", other_origin},
      {"a redirect elsewhere", "/api/away", other_origin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Origin> withheld = Origin{"set", "before", 1};
    (void)request_raw(client, "GET", c.path, {}, &withheld);
    EXPECT_EQ(withheld, c.want);
  }
  other.verify();
}

TEST_F(ClientTest, RedirectsStopAfterTen) {
  server.on("GET", "/loop").times(11).redirect(302, "/loop");
  auto looped = get<json>(client, "/loop");
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind, ApiErrorKind::http);
  EXPECT_NE(looped.error().to_string().find("too many redirects"), std::string::npos) << looped.error().to_string();

  server.on("GET", "/ten").redirect(302, "/r1");
  for (int i = 1; i < 10; ++i) {
    server.on("GET", std::string("/r") + std::to_string(i)).redirect(307, std::string("/r") + std::to_string(i + 1));
  }
  server.on("GET", "/r10").reply(200, R"("arrived")");
  EXPECT_EQ(outcome(get<json>(client, "/ten")), "ok");
}

TEST_F(ClientTest, RedirectsOnlyToHttpAndHttps) {
  server.on("GET", "/ftp").redirect(302, "ftp://127.0.0.1/file");
  auto result = get<json>(client, "/ftp");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ApiErrorKind::http);
  EXPECT_NE(result.error().to_string().find("not http or https"), std::string::npos) << result.error().to_string();
}

// ---- Requests sent together.

TEST_F(ClientTest, SendAllKeepsRequestsInFlightTogether) {
  server.on("GET", "/api/a").delay(400ms).reply(200, R"("a")");
  server.on("GET", "/api/b").delay(400ms).reply(200, R"("b")");
  server.on("POST", "/api/c").delay(400ms).reply(200, R"("c")");
  const auto started = std::chrono::steady_clock::now();
  auto [a, b, none, c] = send_all(client, Call<std::string>{{.path = "/api/a"}},
                                  Call<std::string>{{.path = "/api/b", .query = QueryPairs{{"k", "v"}}}},
                                  Call<std::string>{{.path = "/api/{}", .ids = {".."}}},  // refused, never sent
                                  Call<std::string>{{.method = Method::post, .path = "/api/c", .body = "{}"}});
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(a.value(), "a");
  EXPECT_EQ(b.value(), "b");
  EXPECT_EQ(outcome(none), "Invalid id: \"..\"");
  EXPECT_EQ(c.value(), "c");

  auto log = server.requests();
  ASSERT_EQ(log.size(), 3u);
  std::chrono::steady_clock::time_point last_arrival = log[0].arrived_at;
  std::chrono::steady_clock::time_point first_completion = *log[0].completed_at;
  for (const auto& r : log) {
    last_arrival = std::max(last_arrival, r.arrived_at);
    first_completion = std::min(first_completion, r.completed_at.value());
  }
  EXPECT_LT(last_arrival, first_completion) << "a request waited for another to finish";
  EXPECT_LT(elapsed, 1100ms);
}

// ---- Transport failures.

TEST(ClientTransportTest, AnUntrustedCertificateIsRefused) {
  test::TlsEndpoint endpoint;
  ASSERT_TRUE(endpoint.ready()) << endpoint.error();
  auto result = get<json>(new_client_with_token(endpoint.url(), "t"), "/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ApiErrorKind::http);
  EXPECT_NE(result.error().to_string().find("certificate"), std::string::npos) << result.error().to_string();
}

TEST(ClientTransportTest, AServerThatNeverAnswersTimesOut) {
  FakeServer server;
  server.on("GET", "/api/slow").never_reply();
  const ApiClient client = new_client_with_token(server.url(), "t", HttpSettings{1000ms, 1000ms});
  const auto started = std::chrono::steady_clock::now();
  auto result = get<json>(client, "/api/slow");
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ApiErrorKind::http);
  EXPECT_NE(result.error().to_string().find("timed out"), std::string::npos) << result.error().to_string();
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 5s);
  server.verify();
}

TEST(ClientTransportTest, ARefusedConnectionIsAnHttpError) {
  test::ClosedPort closed;
  auto result = get<json>(new_client_with_token(closed.url(), "t"), "/api/me");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ApiErrorKind::http);
  EXPECT_TRUE(result.error().to_string().starts_with("request to " + closed.url() + "/api/me failed: "))
      << result.error().to_string();
  EXPECT_NE(result.error().to_string().find("onnect"), std::string::npos) << result.error().to_string();
}

TEST(ClientTransportTest, FailuresAndLogLinesShowNoUserInfo) {
  test::ClosedPort closed;
  const std::string port = std::to_string(closed.port());
  const ApiClient client = new_client_with_token("http://bob:PASSW0RD@127.0.0.1:" + port, "t");
  testing::LogCapture capture;
  auto refused = get<json>(client, "/api/me");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().to_string().starts_with("request to http://127.0.0.1:" + port + "/api/me failed: "))
      << refused.error().to_string();
  auto raw = request_raw(client, "get", "/api/me", {});
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().to_string().find("PASSW0RD"), std::string::npos) << raw.error().to_string();
  auto unusable = get<json>(new_client_with_token("http://bob:PASSW0RD@h:99999", "t"), "/api/me");
  ASSERT_FALSE(unusable);
  EXPECT_EQ(unusable.error().to_string(),
            R"(invalid URL "http://h:99999/api/me": Port number was not a decimal number between 0 and 65535)");

  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{"GET http://127.0.0.1:" + port + "/api/me",
                                      "get http://127.0.0.1:" + port + "/api/me", "GET http://h:99999/api/me"}));
}

// The base URL's user info goes out as a Basic credential (decoded), and no failure or log
// line shows any of it, whatever it holds.
TEST(ClientTransportTest, TheUserInfoSentIsTheUserInfoHidden) {
  struct Case {
    std::string userinfo;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"usr:S3CR3T%5Cpw", "usr:S3CR3T\\pw"}, {"usr:S3CR3T;pw", "usr:S3CR3T;pw"}, {"usr:S3CR3T[p]w", "usr:S3CR3T[p]w"},
      {"usr:S3CR3T%40pw", "usr:S3CR3T@pw"},  {"usr:S3CR3T:pw", "usr:S3CR3T:pw"}, {"usr;S3CR3T", "usr;S3CR3T:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userinfo);
    FakeServer server;
    server.on("GET", "/api/me").reply(200, "{}");
    test::ClosedPort closed;
    const std::string server_host = server.url().substr(std::string("http://").size());
    const std::string closed_host = closed.url().substr(std::string("http://").size());
    testing::LogCapture capture;

    auto answered = get<json>(new_client_with_api_key("http://" + c.userinfo + "@" + server_host, "k3y"), "/api/me");
    ASSERT_EQ(outcome(answered), "ok");
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Basic " + test::base64_encode(c.sent));
    auto refused = get<json>(new_client_with_api_key("http://" + c.userinfo + "@" + closed_host, "k3y"), "/api/me");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().to_string().starts_with("request to " + closed.url() + "/api/me failed: "))
        << refused.error().to_string();
    EXPECT_EQ(refused.error().to_string().find("S3CR3T"), std::string::npos) << refused.error().to_string();
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"GET " + server.url() + "/api/me", "Response (200 OK): {}...",
                                        "GET " + closed.url() + "/api/me"}));
  }
}

// User info that libcurl would read one way and the URL Standard another (a "\"), or
// that leaves libcurl a host with an "@", is refused before anything is sent, and the
// message and the log line show none of it.
TEST(ClientTransportTest, UserInfoReadTwoWaysIsRefusedUnseen) {
  FakeServer server;
  const std::string host = server.url().substr(std::string("http://").size());
  const std::string backslash = R"(its user info or host holds a "\" (write it as %5C))";
  struct Case {
    std::string base;
    std::string shown;  // the base URL as the message and the log line show it
    std::string reason;
  };
  const std::vector<Case> cases = {
      {R"(http://usr:S3CR3T\pw@)" + host, server.url(), backslash},
      {R"(http://usr:S3CR3T\@)" + host, server.url(), backslash},
      {R"(http:/\usr:S3CR3T@)" + host, "http:/" + host, backslash},
      {"http://usr:S3CR3T@pw@" + host, server.url(), "Bad hostname"},
      {"http://usr@S3CR3T@" + host, server.url(), "Bad hostname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    testing::LogCapture capture;
    auto result = get<json>(new_client_with_api_key(c.base, "k3y"), "/api/me");
    EXPECT_EQ(outcome(result), "invalid URL \"" + c.shown + "/api/me\": " + c.reason);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"GET " + c.shown + "/api/me"});
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(ClientTransportTest, UnusableUrlsFailWithoutSending) {
  const std::vector<std::string> bases = {"", "127.0.0.1:1", "ftp://127.0.0.1", "http://h:99999"};
  for (const auto& base : bases) {
    SCOPED_TRACE(base);
    auto result = get<json>(new_client_with_token(base, "t"), "/api/me");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ApiErrorKind::http);
    EXPECT_TRUE(result.error().to_string().starts_with("invalid URL ")) << result.error().to_string();
  }
}

TEST(ClientTransportTest, TheClientStaysUsableAfterAFailure) {
  FakeServer server;
  server.on("GET", "/api/ok").reply(200, "1");
  const ApiClient client = new_client_with_token(server.url(), "t");
  EXPECT_FALSE(get<json>(client, ":99999/api"));
  EXPECT_EQ(outcome(get<json>(client, "/api/ok")), "ok");
  server.verify();
}

TEST(ClientTransportTest, AFailedClientBuildStopsTheProgram) {
  EXPECT_EXIT(http_client_build_failed("out of memory"), ::testing::ExitedWithCode(101),
              "^failed to build HTTP client: out of memory\n$");
}

// ---- Proxies from the environment.

TEST(ProxyChoiceTest, PicksTheVariableForTheScheme) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::optional<std::string> want_http;
    std::optional<std::string> want_https;
  };
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt, std::nullopt},
      {"per scheme", {{"HTTP_PROXY", "h:1"}, {"HTTPS_PROXY", "s:2"}}, "h:1", "s:2"},
      {"lower case", {{"http_proxy", "h:1"}, {"https_proxy", "s:2"}}, "h:1", "s:2"},
      {"upper case first", {{"HTTP_PROXY", "H:1"}, {"http_proxy", "h:1"}}, "H:1", std::nullopt},
      {"empty is unset", {{"HTTP_PROXY", ""}, {"http_proxy", "h:1"}}, "h:1", std::nullopt},
      {"all as a fallback", {{"ALL_PROXY", "a:3"}, {"HTTPS_PROXY", "s:2"}}, "a:3", "s:2"},
      {"lower all", {{"all_proxy", "a:3"}}, "a:3", "a:3"},
      {"HTTP_PROXY ignored under CGI",
       {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "h:1"}, {"http_proxy", "h:2"}},
       std::nullopt,
       std::nullopt},
      {"CGI keeps ALL_PROXY", {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "h:1"}, {"ALL_PROXY", "a:3"}}, "a:3", "a:3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvLookup env = test::env_of(c.env);
    EXPECT_EQ(proxy_for_scheme("http", env), c.want_http);
    EXPECT_EQ(proxy_for_scheme("https", env), c.want_https);
  }
}

TEST(ProxyChoiceTest, NoProxyPrefersUpperCase) {
  EnvLookup both = [](std::string_view name) -> std::optional<std::string> {
    return name == "NO_PROXY" ? "a.example" : "b.example";
  };
  EnvLookup lower = [](std::string_view name) -> std::optional<std::string> {
    if (name == "no_proxy") return "b.example";
    return std::nullopt;
  };
  EnvLookup none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(no_proxy_list(both), "a.example");
  EXPECT_EQ(no_proxy_list(lower), "b.example");
  EXPECT_EQ(no_proxy_list(none), "");
}

TEST(ProxyTest, RequestsGoThroughTheProxyUnlessExcluded) {
  FakeServer origin;
  FakeServer proxy;
  const std::string target = origin.url() + "/api/me";
  proxy.on("GET", target).reply(200, R"({"via":"proxy"})");
  origin.on("GET", "/api/me").reply(200, R"({"via":"direct"})");
  const ApiClient client = new_client_with_token(origin.url(), "t");
  {
    test::ScopedEnv http_proxy("HTTP_PROXY", proxy.url());
    test::ScopedEnv no_proxy("NO_PROXY", std::nullopt);
    test::ScopedEnv no_proxy_lower("no_proxy", std::nullopt);
    auto via = get<json>(client, "/api/me");
    ASSERT_TRUE(via) << via.error().to_string();
    EXPECT_EQ((*via)["via"], "proxy");
  }
  {
    test::ClosedPort dead;
    test::ScopedEnv http_proxy("HTTP_PROXY", dead.url());
    test::ScopedEnv no_proxy("NO_PROXY", "127.0.0.1");
    auto via = get<json>(client, "/api/me");
    ASSERT_TRUE(via) << via.error().to_string();
    EXPECT_EQ((*via)["via"], "direct");
  }
  origin.verify();
  proxy.verify();
}

// ---- Log lines.

TEST_F(ClientTest, LogsEachRequestAndResponseWithoutCredentials) {
  server.on("GET", "/api/me").reply(200, R"({"a":1})");
  server.on("GET", "/api/q").reply(200, "[]");
  server.on("POST", "/api/p").reply(201, "{}");
  server.on("POST", "/api/e").reply(200, "{}");
  server.on("DELETE", "/api/d").reply(204);
  server.on("PATCH", "/api/r").reply(404, "missing");
  const std::string base = server.url();
  LogCapture capture;
  (void)get<json>(client, "/api/me");
  (void)get_with_query<json>(client, "/api/q", {{"startAt", "1"}, {"say", "\"hi\"\n"}});
  (void)post_json<json>(client, "/api/p", json{{"password", "t0k"}});
  (void)post_empty(client, "/api/e");
  (void)del(client, "/api/d");
  (void)request_raw(client, "patch", "/api/r", {});
  (void)request_raw(client, "options", "/api/r", {});
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{
                                    "GET " + base + "/api/me",
                                    R"(Response (200 OK): {"a":1}...)",
                                    "GET " + base + R"(/api/q ?[("startAt", "1"), ("say", "\"hi\"\n")])",
                                    "Response (200 OK): []...",
                                    "POST " + base + "/api/p",
                                    "Response (201 Created): {}...",
                                    "POST " + base + "/api/e (empty)",
                                    "Response (200 OK): {}...",
                                    "DELETE " + base + "/api/d",
                                    "patch " + base + "/api/r",
                                    "Response (404 Not Found): missing...",
                                    "options " + base + "/api/r",
                                }));
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, spdlog::level::debug);
    EXPECT_EQ(line.logger, "vaxtel_api::client");
    // The token is also the posted password: neither header nor body is logged.
    EXPECT_EQ(line.message.find("t0k"), std::string::npos) << line.message;
  }
}

TEST_F(ClientTest, NeverLogsAnApiKey) {
  server.on("GET", "/api/me").reply(200, "{}");
  const ApiClient with_key = new_client_with_api_key(server.url(), "k3y-secret");
  LogCapture capture;
  (void)get<json>(with_key, "/api/me");
  (void)request_raw(with_key, "GET", "/api/none", "{bad");
  ASSERT_EQ(capture.messages().size(), 3u);
  for (const auto& message : capture.messages()) EXPECT_EQ(message.find("k3y"), std::string::npos) << message;
}

TEST_F(ClientTest, LogsTheRequestLineEvenWhenNothingIsSent) {
  LogCapture capture;
  (void)get_with_query<json>(new_client(server.url()), "/api/x", {});
  (void)get<json>(new_client_with_token(server.url(), "a\nb"), "/api/y");
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{"GET " + server.url() + "/api/x ?[]", "GET " + server.url() + "/api/y"}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, CutsTheLoggedBodyAtACharacterBoundary) {
  struct Case {
    std::string name;
    std::string body;
    std::string want_preview;
  };
  const std::vector<Case> cases = {
      {"300 ASCII bytes", std::string(300, 'a'), std::string(200, 'a')},
      {"exactly 200 bytes", std::string(200, 'b'), std::string(200, 'b')},
      {"10 bytes", "0123456789", "0123456789"},
      {"empty", "", ""},
      {"character over byte 200", std::string(199, 'c') + "€" + std::string(98, 'd'), std::string(199, 'c')},
      {"character ending at byte 200", std::string(198, 'e') + "é" + "tail", std::string(198, 'e') + "é"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.on("GET", std::string("/api/b") + std::to_string(i)).reply(500, cases[i].body);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    LogCapture capture;
    (void)get<json>(client, std::string("/api/b") + std::to_string(i));
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Response (500 Internal Server Error): " + cases[i].want_preview + "...");
  }
}

TEST_F(ClientTest, NothingIsLoggedWhileLoggingIsOff) {
  server.on("GET", "/api/me").reply(200, "{}");
  auto sink = std::make_shared<testing::CapturingSink>();
  client_log().sinks().push_back(sink);
  EXPECT_FALSE(client_log_enabled(spdlog::level::debug));
  (void)get<json>(client, "/api/me");
  std::erase(client_log().sinks(), sink);
  EXPECT_TRUE(sink->lines().empty());
  {
    LogCapture capture;
    EXPECT_TRUE(client_log_enabled(spdlog::level::debug));
    EXPECT_FALSE(client_log_enabled(spdlog::level::trace));
  }
  EXPECT_FALSE(client_log_enabled(spdlog::level::debug)) << "the capture puts the level back";
}

// ---- Requests without a credential.

TEST_F(ClientTest, CredentialFreeRequestsCarryNoCredentialAndLogOnlyTheAnswer) {
  server.on("GET", "/api/heartbeat").reply(200, R"({"ok":true})");
  server.on("POST", "/api/send").with_body(R"({"type":"event"})").reply(200, R"({"cache":"c"})");
  const ApiClient with_key = new_client_with_api_key(server.url(), "k3y");
  LogCapture capture;
  auto beat = send(with_key, Call<json>{{.path = "/api/heartbeat", .credential = Credential::none}});
  ASSERT_TRUE(beat) << beat.error().to_string();
  auto sent = send(with_key, Call<json>{{.method = Method::post,
                                         .path = "/api/send",
                                         .body = R"({"type":"event"})",
                                         .credential = Credential::none}});
  ASSERT_TRUE(sent) << sent.error().to_string();
  EXPECT_EQ((*sent)["cache"], "c");
  for (const auto& r : server.requests()) {
    EXPECT_FALSE(r.has_header("x-vaxtel-api-key")) << r.describe();
    EXPECT_FALSE(r.has_header("Authorization")) << r.describe();
  }
  EXPECT_EQ(server.requests().at(1).header("Content-Type"), "application/json");
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{R"(Response (200 OK): {"ok":true}...)",
                                                          R"(Response (200 OK): {"cache":"c"}...)"}));
}

TEST_F(ClientTest, CredentialFreeRequestsWorkWithoutAnyCredential) {
  server.on("GET", "/api/heartbeat").reply(401, "no");
  const ApiClient anonymous = new_client(server.url());
  EXPECT_EQ(outcome(send(anonymous, Call<json>{{.path = "/api/heartbeat", .credential = Credential::none}})),
            "Not authenticated");
}

}  // namespace
}  // namespace vaxtel::api
