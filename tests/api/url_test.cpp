// Request URLs without a network: form encoding, path segments and the path builder,
// parsing with normalisation, origins, redirect resolution, and the user info left out of
// a shown URL set against the user info libcurl reads.

#include "api/url.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vaxtel::api {
namespace {

TEST(FormEncodeTest, EncodesPairsInOrderWithRepeats) {
  EXPECT_EQ(form_encode_pairs({}), "");
  EXPECT_EQ(form_encode_pairs({{"startAt", "1"}, {"q", "a b&c=d"}, {"startAt", "2"}, {"", ""}}),
            "startAt=1&q=a+b%26c%3Dd&startAt=2&=");
}

TEST(FormEncodeTest, KeepsOnlyAlphanumericsAndFourMarks) {
  struct Case {
    std::string name;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"unreserved for forms", "azAZ09*-._", "azAZ09*-._"},
      {"blank", "a b", "a+b"},
      {"tilde and plus", "~+", "%7E%2B"},
      {"reserved marks", "/?#[]@!$&'()*,;=%", "%2F%3F%23%5B%5D%40%21%24%26%27%28%29*%2C%3B%3D%25"},
      {"non-ASCII as UTF-8 bytes", "é€", "%C3%A9%E2%82%AC"},
      {"controls and DEL", std::string("\t\n\x7f\0", 4), "%09%0A%7F%00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(form_encode(c.input), c.want);
  }
}

TEST(PathSegmentTest, EncodesEverythingButUnreserved) {
  struct Case {
    std::string id;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"abc-DEF_1.2~x", "abc-DEF_1.2~x"},
      {"a/b", "a%2Fb"},
      {"a?b", "a%3Fb"},
      {"a#b", "a%23b"},
      {"a b", "a%20b"},
      {"100%", "100%25"},
      {"%2e%2e", "%252e%252e"},
      {"é", "%C3%A9"},
      {"../users", "..%2Fusers"},
      {"...", "..."},
      {".a", ".a"},
      {"+&=;:@", "%2B%26%3D%3B%3A%40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto segment = path_segment(c.id);
    ASSERT_TRUE(segment) << segment.error().to_string();
    EXPECT_EQ(*segment, c.want);
  }
}

TEST(PathSegmentTest, RefusesIdsThatNameNoObject) {
  struct Case {
    std::string id;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", R"(Invalid id: "")"},
      {".", R"(Invalid id: ".")"},
      {"..", R"(Invalid id: "..")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    auto segment = path_segment(c.id);
    ASSERT_FALSE(segment);
    EXPECT_EQ(segment.error().kind, ApiErrorKind::invalid_id);
    EXPECT_EQ(segment.error().to_string(), c.want);
  }
}

TEST(BuildPathTest, FillsEachPlaceholderWithAnEncodedSegment) {
  auto one = build_path("/api/websites/{}/stats", {"a/b"});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, "/api/websites/a%2Fb/stats");
  auto two = build_path("/api/teams/{}/users/{}", {"t 1", "u?2"});
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, "/api/teams/t%201/users/u%3F2");
  auto none = build_path("/api/me", {});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, "/api/me");
}

TEST(BuildPathTest, FailsOnTheFirstRefusedId) {
  auto path = build_path("/api/teams/{}/users/{}", {"t", ".."});
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().to_string(), R"(Invalid id: "..")");
}

TEST(BuildPathTest, MismatchedCountsStopTheProgram) {
  EXPECT_EXIT((void)build_path("/a/{}/{}", {"x"}), ::testing::ExitedWithCode(101), "fewer ids");
  EXPECT_EXIT((void)build_path("/a/{}", {"x", "y"}), ::testing::ExitedWithCode(101), "more ids");
}

TEST(ParseUrlTest, NormalisesWhatMayNotStandInAPath) {
  struct Case {
    std::string name;
    std::string input;
    std::string query;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain", "http://127.0.0.1:8080/api/me", "", "http://127.0.0.1:8080/api/me"},
      {"blank encoded", "http://h/a b", "", "http://h/a%20b"},
      {"non-ASCII encoded", "http://h/é", "", "http://h/%C3%A9"},
      {"dot segments removed", "http://h/api/./x/../../users", "", "http://h/users"},
      {"escapes kept", "http://h/a%2Fb", "", "http://h/a%2Fb"},
      {"scheme lower-cased", "HTTPS://h/x", "", "https://h/x"},
      {"query added", "http://h/x", "a=1&b=2", "http://h/x?a=1&b=2"},
      {"query appended", "http://h/x?a=1", "b=2", "http://h/x?a=1&b=2"},
      {"escapes of the query kept upper-case", "http://h/x", "k=%C3%A9", "http://h/x?k=%C3%A9"},
      {"query before a fragment", "http://h/x?a=1#top", "b=2", "http://h/x?a=1&b=2#top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_url(c.input, c.query);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->text, c.want);
  }
}

TEST(ParseUrlTest, RejectsTextsThatAreNotAbsoluteHttpUrls) {
  const std::vector<std::string> inputs = {
      "",        "/api/me",         "127.0.0.1:8080/api/me",         "localhost/api", "ftp://h/x", "file:///etc/passwd",
      "http://", "http://h:99999/", std::string("http://h\0x/", 11),
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    auto parsed = parse_url(input);
    ASSERT_FALSE(parsed) << parsed->text;
    EXPECT_TRUE(parsed.error().starts_with("invalid URL ")) << parsed.error();
  }
}

TEST(ParseUrlTest, CleansAndEncodesAsTheUrlStandardDoes) {
  struct Case {
    std::string name;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"leading and trailing blanks and controls", " \t\x01http://h/x\n \x1f", "http://h/x"},
      {"tabs and newlines anywhere", "ht\ttp://h\n/a\r\nb?c\td", "http://h/ab?cd"},
      {"path set", "http://h/a\"b<c>d`e{f}g h^i", "http://h/a%22b%3Cc%3Ed%60e%7Bf%7Dg%20h%5Ei"},
      {"path keeps what may stand in it", "http://h/a'b|c[d]~e!$&()*+,;=:@", "http://h/a'b|c[d]~e!$&()*+,;=:@"},
      {"query set, with the quote of special schemes", "http://h/x?a b\"c<d>e'f`g{h}",
       "http://h/x?a%20b%22c%3Cd%3Ee%27f`g{h}"},
      {"question mark after the query began", "http://h/x?a?b", "http://h/x?a?b"},
      {"fragment set", "http://h/x#a b\"c`d'e", "http://h/x#a%20b%22c%60d'e"},
      {"controls and DEL inside",
       "http://h/a\x01"
       "b\x7f?c\x1b"
       "d",
       "http://h/a%01b%7F?c%1Bd"},
      {"NUL in the path", std::string("http://h/a\0b", 12), "http://h/a%00b"},
      {"escapes and a lone percent kept", "http://h/a%2Fb%?c=%zz", "http://h/a%2Fb%?c=%zz"},
      {"the host is left to libcurl", "http://H.example/a b", "http://H.example/a%20b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_url(c.input);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->text, c.want);
  }
}

TEST(ParseUrlTest, ErrorsShowTheUrlWithoutUserInfo) {
  for (const std::string input : {"http://bob:PASSW0RD@h:99999/", "ftp://bob:PASSW0RD@h/x"}) {
    SCOPED_TRACE(input);
    auto parsed = parse_url(input);
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().starts_with("invalid URL \"")) << parsed.error();
    EXPECT_EQ(parsed.error().find("PASSW0RD"), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().find("bob"), std::string::npos) << parsed.error();
  }
}

// A "/", "?" or "#" typed in a password ends the host part early, so the parser never sees
// the user info; the message still leaves out everything up to the last "@".
TEST(ParseUrlTest, ErrorsLeaveOutAPasswordThatEndedTheHostPart) {
  struct Case {
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"http://bob:PASS/W0RD@h/x",
       R"(invalid URL "http://h/x": Port number was not a decimal number between 0 and 65535)"},
      {"http://bob:PASS?W0RD@h/x",
       R"(invalid URL "http://h/x": Port number was not a decimal number between 0 and 65535)"},
      {"http://bob:PASS#W0RD@h/x",
       R"(invalid URL "http://h/x": Port number was not a decimal number between 0 and 65535)"},
      {"http://bob:PASS/?#@W0RD@h/",
       R"(invalid URL "http://h/": Port number was not a decimal number between 0 and 65535)"},
      {"http://bob:PASS@W0RD@h:99999/",
       R"(invalid URL "http://h:99999/": Port number was not a decimal number between 0 and 65535)"},
      {"ftp://bob:PASS/W0RD@h/x",
       R"(invalid URL "ftp://h/x": Port number was not a decimal number between 0 and 65535)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto parsed = parse_url(c.input);
    ASSERT_FALSE(parsed) << parsed->text;
    EXPECT_EQ(parsed.error(), c.want);
    EXPECT_EQ(parsed.error().find("PASS"), std::string::npos);
    EXPECT_EQ(parsed.error().find("W0RD"), std::string::npos);
  }
}

// libcurl reads a "\" before the host's end as part of the user info or host, the URL
// Standard as a "/" that ends the host: such a URL is refused before anything is sent,
// and its message shows no part of the user info either parser would find.
TEST(ParseUrlTest, RefusesABackslashInTheAuthority) {
  const std::string why = R"(: its user info or host holds a "\" (write it as %5C))";
  struct Case {
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {R"(http://usr:S3CR3T\pw@127.0.0.1:1)", R"(invalid URL "http://127.0.0.1:1")" + why},
      {R"(http://usr:S3CR3T\pw@h/a?b#c)", R"(invalid URL "http://h/a?b#c")" + why},
      {R"(http://h\@x/)", R"(invalid URL "http://x/")" + why},
      {R"(http://h:8\@x/)", R"(invalid URL "http://x/")" + why},
      {R"(http:/\u:p@h/)", R"(invalid URL "http:/h/")" + why},
      {R"( HTTP://u:p\q@h)", R"(invalid URL " HTTP://h")" + why},
      {"http://u:p\tq\\r@h", R"(invalid URL "http://h")" + why},
      {R"(http://h\x/)", R"(invalid URL "http://h\\x/")" + why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto parsed = parse_url(c.input);
    ASSERT_FALSE(parsed) << parsed->text;
    EXPECT_EQ(parsed.error(), c.want);
  }
  // After the host, a "\" is the path's, query's or fragment's.
  for (const std::string input : {R"(http://h/a\b)", R"(http://h/?q=\)", R"(http://h/#\)"}) {
    SCOPED_TRACE(input);
    auto parsed = parse_url(input);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->text, input);
  }
  // A redirect's Location that names a host is read the same way.
  auto resolved = resolve_reference("http://h:8/a", R"(//u:p\q@evil/x)");
  ASSERT_FALSE(resolved) << resolved->text;
  EXPECT_EQ(resolved.error(), R"(invalid URL "//evil/x")" + why);
}

// The user name and password libcurl reads in the URL `text`, as "user:password" ("user"
// without a password), or nullopt when there are none.
std::optional<std::string> curl_userinfo(const std::string& text) {
  CURLU* handle = curl_url();
  EXPECT_EQ(curl_url_set(handle, CURLUPART_URL, text.c_str(), 0), CURLUE_OK) << text;
  std::optional<std::string> userinfo;
  char* user = nullptr;
  char* password = nullptr;
  if (curl_url_get(handle, CURLUPART_USER, &user, 0) == CURLUE_OK) userinfo = user;
  if (curl_url_get(handle, CURLUPART_PASSWORD, &password, 0) == CURLUE_OK) {
    userinfo = userinfo.value_or("") + ":" + password;
  }
  curl_free(user);
  curl_free(password);
  curl_url_cleanup(handle);
  return userinfo;
}

// What a shown URL leaves out is what the request sends: for URLs that parse, the text
// userinfo_to_hide finds (blanks a parser drops aside) is libcurl's user and password.
TEST(UserinfoToHideTest, FindsTheUserInfoLibcurlReads) {
  const std::vector<std::string> inputs = {
      "http://usr:S3CR3T%5Cpw@127.0.0.1:1",
      "http://usr:a;b@h/x",
      "http://u;x@h/",
      "http://usr:a[b]c@h",
      "http://usr:p%40ss@h/x@y?z=@#@",
      "http://a:b:c@h",
      "http://usr:p'\"<>{}^`|!$&()*+,=~@h/",
      "http://usr:p\xC3\xA9@h",
      "http://@h/",
      "http://:p@h",
      "http://u:@h",
      " \t\x01http://u:secret@h/x \n",
      "ht\ttp://u:se\tc\nret@h",
      "HTTPS://u:p@h",
      "http:/u:p@h/x",
      "http:///u:p@h/x",
      "http://u@[fe80::1%25a@b]/",
      "http://u:p@[::1]:8/",
      "http://h/x@y",
      "http://h:8?x=@y",
      "http://h#@y",
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    auto parsed = parse_url(input);
    ASSERT_TRUE(parsed) << parsed.error();
    const auto place = userinfo_to_hide(input);
    std::optional<std::string> hidden;
    if (place) hidden = strip_url_blanks(input.substr(place->begin, place->at - place->begin));
    EXPECT_EQ(hidden, curl_userinfo(parsed->text));
  }
}

TEST(DisplayedUrlTest, DropsTheUserInfoOfAnyText) {
  struct Case {
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"http://bob:PASSW0RD@h:8/x?y=a@b", "http://h:8/x?y=a@b"},
      {"http://bob@h/x", "http://h/x"},
      {"https://a@b:c@h/", "https://h/"},
      {"http:/bob:PASSW0RD@h/x", "http:/h/x"},
      {"http:///bob:PASSW0RD@h/x", "http:///h/x"},
      {"bob:PASSW0RD@h/x", "h/x"},
      {"//bob:PASSW0RD@h/x", "//h/x"},
      {"http://h/x@y", "http://h/x@y"},
      {"http://h?x=@y", "http://h?x=@y"},
      {"http://h#@y", "http://h#@y"},
      {"/api/x@y", "/api/x@y"},
      {"", ""},
      // Not a URL: a "/", "?" or "#" in the password ended the host part early.
      {"http://bob:PA/SS@h:8/x", "http://h:8/x"},
      {"http://bob:PA?SS#W@h/x", "http://h/x"},
      {"HTTP://bob:PA#SS@h", "HTTP://h"},
      {"http://a@b@h/", "http://h/"},
      {"http://usr:S3CR3T\\pw@127.0.0.1:1/x", "http://127.0.0.1:1/x"},
      {"http://h\\@x/", "http://x/"},
      {"http:/\\bob@h/", "http:/h/"},
      // What a URL parser drops around the text or inside it hides nothing.
      {" http://bob:PASSW0RD@h/x", " http://h/x"},
      {"\thttp://b\nob:PASS\tW0RD@h/x", "\thttp://h/x"},
      {"HTTP://bob:PASSW0RD@h", "HTTP://h"},
      // The first "@" ends the user info of a URL that parses; an IPv6 zone may hold one.
      {"http://bob@[fe80::1%25a@b]/", "http://[fe80::1%25a@b]/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(displayed_url(c.input), c.want);
  }
}

TEST(OriginTextTest, LeavesOutTheDefaultPort) {
  EXPECT_EQ(origin_text(parse_url("http://H:80/x")->origin), "http://h");
  EXPECT_EQ(origin_text(parse_url("https://h/x")->origin), "https://h");
  EXPECT_EQ(origin_text(parse_url("https://h:80/x")->origin), "https://h:80");
  EXPECT_EQ(origin_text(parse_url("http://127.0.0.2:4567/x")->origin), "http://127.0.0.2:4567");
}

TEST(ParseUrlTest, OriginsFillDefaultPortsAndIgnoreHostCase) {
  auto origin = [](const std::string& url) { return parse_url(url)->origin; };
  EXPECT_EQ(origin("http://Example.COM/a"), origin("http://example.com:80/b"));
  EXPECT_EQ(origin("https://example.com/"), origin("https://example.com:443"));
  EXPECT_EQ(origin("http://example.com/a"), (Origin{"http", "example.com", 80}));
  EXPECT_NE(origin("http://example.com/"), origin("https://example.com/"));
  EXPECT_NE(origin("http://127.0.0.1:8080/"), origin("http://localhost:8080/"));
  EXPECT_NE(origin("http://127.0.0.1:8080/"), origin("http://127.0.0.1:8081/"));
  // A user part before "@" changes the host.
  EXPECT_EQ(origin("http://127.0.0.1:8080@other.example/x"), (Origin{"http", "other.example", 80}));
}

TEST(ResolveReferenceTest, ResolvesLocationsAgainstTheCurrentUrl) {
  struct Case {
    std::string location;
    std::string want;
  };
  const std::string base = "http://h:8/a/b?q=1";
  const std::vector<Case> cases = {
      {"/x", "http://h:8/x"},
      {"c d", "http://h:8/a/c%20d"},
      {" /e\tf{g}?h i'j\r\n", "http://h:8/ef%7Bg%7D?h%20i%27j"},
      {"../z?k=v", "http://h:8/z?k=v"},
      {"//other:9/y", "http://other:9/y"},
      {"https://o/p", "https://o/p"},
      {"HTTPS://o/p", "https://o/p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    auto resolved = resolve_reference(base, c.location);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(resolved->text, c.want);
  }
  EXPECT_FALSE(resolve_reference(base, "ftp://o/p"));
}

}  // namespace
}  // namespace vaxtel::api
