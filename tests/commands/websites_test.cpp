// The websites subcommands in-process (parse, dispatch, print) against the loopback server:
// method, path, exact query and body of each request, headings, tables, field lines and
// success lines, --json documents, the refusals that send nothing, ids made safe, and the
// export's bytes and failures (the terminal's refusal is a test of the binary), and the
// export writer on streams that refuse bytes.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands/websites.hpp"
#include "tests/support/base64_encode.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

const std::string k_blog = R"({"id":"w1","name":"Blog","domain":"blog.example"})";
const std::string k_full_blog =
    R"({"resetAt":"2024-03-01T00:00:00Z","deletedAt":"2024-04-01T00:00:00Z","updatedAt":"2024-02-01T00:00:00Z",)"
    R"("createdAt":"2024-01-01T00:00:00Z","teamId":"t1","userId":"u1","shareId":"s1","domain":"blog.example",)"
    R"("name":"Blog","id":"w1","extra":1})";
const std::string k_full_blog_json =
    "{\n"
    "  \"id\": \"w1\",\n"
    "  \"name\": \"Blog\",\n"
    "  \"domain\": \"blog.example\",\n"
    "  \"shareId\": \"s1\",\n"
    "  \"userId\": \"u1\",\n"
    "  \"teamId\": \"t1\",\n"
    "  \"createdAt\": \"2024-01-01T00:00:00Z\",\n"
    "  \"updatedAt\": \"2024-02-01T00:00:00Z\",\n"
    "  \"deletedAt\": \"2024-04-01T00:00:00Z\",\n"
    "  \"resetAt\": \"2024-03-01T00:00:00Z\"\n"
    "}\n";
const std::string k_blog_json =
    "{\n  \"id\": \"w1\",\n  \"name\": \"Blog\",\n  \"domain\": \"blog.example\",\n  \"shareId\": null,\n"
    "  \"userId\": null,\n  \"teamId\": null,\n  \"createdAt\": null,\n  \"updatedAt\": null,\n"
    "  \"deletedAt\": null,\n  \"resetAt\": null\n}\n";

const std::string k_three_sites =
    R"({"data":[{"id":"w1","name":"Blog","domain":"blog.example"},{"id":7,"name":"","domain":null},)"
    R"({"id":"w3","name":"Shop"}],"count":3})";
const std::string k_three_sites_table =
    "  ID  Name  Domain      \n"
    "  --  ----  ------------\n"
    "  w1  Blog  blog.example\n"
    "  -         -           \n"
    "  w3  Shop  -           \n";

// An archive with the bytes a terminal would take as orders: NUL, 0xFF, a line feed and
// an escape sequence. Its base64 holds a "/", which a server may write as "\/".
const std::string k_archive("PK\x03\x04\x00\xff\n\x1b[2J", 11);
const std::string k_archive_base64 = "UEsDBAD/ChtbMko=";

// -s 2024-01-01 -e 2024-01-31.
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";
// The clock of every run, and the 24 hours that end then.
const auto k_now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709652030123));
const std::string k_last_day_pairs = "startAt=1709565630123&endAt=1709652030123";

class WebsitesCommands : public FakeServerTest {
 protected:
  std::vector<std::string> common() const { return {"--url", server.url(), "--api-key", "k3y", "websites"}; }
  void check(const std::vector<GroupCase>& cases, RunOptions opts = {}) {
    opts.now = k_now;
    check_cases(server, common(), cases, opts);
  }
};

TEST_F(WebsitesCommands, EachSubcommandSendsItsRequestAndPrintsForAPerson) {
  check({
      {"list with the default page",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       k_three_sites,
       {},
       "",
       "Websites\n" + k_three_sites_table + "  Showing 1-3 of 3 (page 1 of 1)\n"},
      {"list with every option, in the fixed order",
       {"list", "--order-by", "name", "-q", "shop & co", "--page-size", "50", "--page", "2"},
       "GET",
       "/api/websites?page=2&pageSize=50&query=shop+%26+co&orderBy=name",
       200,
       R"({"data":[{"id":"w1","name":"Blog","domain":""}],"count":120})",
       {},
       "",
       "Websites\n  ID  Name  Domain\n  --  ----  ------\n  w1  Blog        \n"
       "  Showing 51-100 of 120 (page 2 of 3)\n"},
      {"list with an empty query sends it",
       {"list", "--query", ""},
       "GET",
       "/api/websites?page=1&pageSize=25&query=",
       200,
       R"({"data":[],"count":0})",
       {},
       "",
       "Websites\n  (no results)\n  Showing 1-0 of 0 (page 1 of 0)\n"},
      {"get shows the members that are given",
       {"get", "w1"},
       "GET",
       "/api/websites/w1?",
       200,
       k_full_blog,
       {},
       "",
       "Website\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n  Share ID: s1\n  User ID: u1\n  Team ID: t1\n"
       "  Created: 2024-01-01T00:00:00Z\n  Updated: 2024-02-01T00:00:00Z\n"},
      {"get without a domain",
       {"get", "w1"},
       "GET",
       "/api/websites/w1?",
       200,
       R"({"id":"w1","name":"Blog","domain":null,"resetAt":"2024-03-01T00:00:00Z"})",
       {},
       "",
       "Website\n  ID: w1\n  Name: Blog\n"},
      {"create with the required options",
       {"create", "--name", "My Site", "--domain", "example.com"},
       "POST",
       "/api/websites?",
       200,
       R"({"id":"w2","name":"My Site"})",
       R"({"name":"My Site","domain":"example.com"})",
       "",
       "Website created.\n  ID: w2\n  Name: My Site\n"},
      {"create with a share and a team",
       {"create", "--team-id", "t1", "--name", "B", "--domain", "b.test", "--share-id", "s"},
       "POST",
       "/api/websites?",
       200,
       k_blog,
       R"({"name":"B","domain":"b.test","shareId":"s","teamId":"t1"})",
       "",
       "Website created.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {"update without options sends an empty object",
       {"update", "w1"},
       "POST",
       "/api/websites/w1?",
       200,
       k_blog,
       "{}",
       "",
       "Website updated.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {"update with every option",
       {"update", "w1", "--share-id", "", "--domain", "d", "--name", "N"},
       "POST",
       "/api/websites/w1?",
       200,
       R"({"id":"w1","name":"N"})",
       R"({"name":"N","domain":"d","shareId":""})",
       "",
       "Website updated.\n  ID: w1\n  Name: N\n"},
      {"delete", {"delete", "w1"}, "DELETE", "/api/websites/w1?", 200, "", {}, "", "Website w1 deleted\n"},
      {"delete reads no body",
       {"delete", "w1"},
       "DELETE",
       "/api/websites/w1?",
       204,
       "not json",
       {},
       "",
       "Website w1 deleted\n"},
      {"reset with --yes",
       {"reset", "w1", "--yes"},
       "POST",
       "/api/websites/w1/reset?",
       200,
       R"({"ok":true})",
       "",
       "",
       "Website w1 data reset\n"},
      {"transfer without options sends an empty object",
       {"transfer", "w1"},
       "POST",
       "/api/websites/w1/transfer?",
       200,
       k_full_blog,
       "{}",
       "",
       "Website transferred.\n  ID: w1\n  User ID: u1\n  Team ID: t1\n"},
      {"transfer to a user",
       {"transfer", "w1", "--team-id", "t2", "--user-id", "u2"},
       "POST",
       "/api/websites/w1/transfer?",
       200,
       R"({"id":"w1","name":"Blog","userId":"u2"})",
       R"({"userId":"u2","teamId":"t2"})",
       "",
       "Website transferred.\n  ID: w1\n  User ID: u2\n"},
      {"reports with the default page",
       {"reports", "w1"},
       "GET",
       "/api/websites/w1/reports?page=1&pageSize=25",
       200,
       R"({"data":[{"id":"r1","name":"Funnel","type":"funnel"},{"id":"r2","name":5}],"count":2})",
       {},
       "",
       "Reports\n  ID  Name    Type  \n  --  ------  ------\n  r1  Funnel  funnel\n  r2  -       -     \n"},
      {"reports tabulate a bare array, with no footer",
       {"reports", "w1", "--page", "3", "--page-size", "0"},
       "GET",
       "/api/websites/w1/reports?page=3&pageSize=0",
       200,
       R"([{"id":"r1","name":"F","type":"goal"}])",
       {},
       "",
       "Reports\n  ID  Name  Type\n  --  ----  ----\n  r1  F     goal\n"},
  });
}

TEST_F(WebsitesCommands, ListFootersOnlyWithAnIntegerCountAndAUsablePage) {
  check({
      {"fractional count",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"({"data":[],"count":3.5})",
       {},
       "",
       "Websites\n  (no results)\n"},
      {"count as text",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"({"data":[],"count":"3"})",
       {},
       "",
       "Websites\n  (no results)\n"},
      {"count beyond 64 bits",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"({"data":[],"count":18446744073709551615})",
       {},
       "",
       "Websites\n  (no results)\n"},
      {"page size 0",
       {"list", "--page-size", "0"},
       "GET",
       "/api/websites?page=1&pageSize=0",
       200,
       R"({"data":[],"count":3})",
       {},
       "",
       "Websites\n  (no results)\n"},
      {"negative page",
       {"list", "--page=-1"},
       "GET",
       "/api/websites?page=-1&pageSize=25",
       200,
       R"({"data":[],"count":3})",
       {},
       "",
       "Websites\n  (no results)\n"},
      {"a page whose end would overflow",
       {"list", "--page", "4611686018427387904", "--page-size", "4"},
       "GET",
       "/api/websites?page=4611686018427387904&pageSize=4",
       200,
       R"({"data":[],"count":3})",
       {},
       "",
       "Websites\n  (no results)\n"},
  });
}

TEST_F(WebsitesCommands, AnswersWithoutATableGoToStandardOutputAsJson) {
  check({
      {"list of a bare array",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"([{"id":"w1"}])",
       {},
       "[\n  {\n    \"id\": \"w1\"\n  }\n]\n",
       "Websites\n"},
      {"list whose data is no array",
       {"list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"({"data":{"b":1,"a":2},"count":1})",
       {},
       "{\n  \"count\": 1,\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n",
       "Websites\n"},
      {"reports of an object",
       {"reports", "w1"},
       "GET",
       "/api/websites/w1/reports?page=1&pageSize=25",
       200,
       R"({"total":0})",
       {},
       "{\n  \"total\": 0\n}\n",
       "Reports\n"},
  });
}

TEST_F(WebsitesCommands, JsonPrintsTheRecordTheAnswerOrTheResult) {
  check({
      {"list as it came, keys sorted",
       {"--json", "list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       200,
       R"({"data":[],"count":0,"b":null})",
       {},
       "{\n  \"b\": null,\n  \"count\": 0,\n  \"data\": []\n}\n"},
      {"get with all ten members",
       {"--json", "get", "w1"},
       "GET",
       "/api/websites/w1?",
       200,
       k_full_blog,
       {},
       k_full_blog_json},
      {"create",
       {"--json", "create", "--name", "Blog", "--domain", "blog.example"},
       "POST",
       "/api/websites?",
       200,
       k_blog,
       R"({"name":"Blog","domain":"blog.example"})",
       k_blog_json},
      {"update",
       {"--json", "update", "w1", "--name", "Blog"},
       "POST",
       "/api/websites/w1?",
       200,
       k_blog,
       R"({"name":"Blog"})",
       k_blog_json},
      {"delete",
       {"--json", "delete", "w/1"},
       "DELETE",
       "/api/websites/w%2F1?",
       200,
       "",
       {},
       "{\n  \"deleted\": true,\n  \"id\": \"w/1\"\n}\n"},
      {"reset",
       {"--json", "reset", "w1", "--yes"},
       "POST",
       "/api/websites/w1/reset?",
       200,
       "null",
       "",
       "{\n  \"id\": \"w1\",\n  \"ok\": true\n}\n"},
      {"transfer",
       {"--json", "transfer", "w1", "--user-id", "u1"},
       "POST",
       "/api/websites/w1/transfer?",
       200,
       k_blog,
       R"({"userId":"u1"})",
       k_blog_json},
      {"reports",
       {"--json", "reports", "w1"},
       "GET",
       "/api/websites/w1/reports?page=1&pageSize=25",
       200,
       R"([{"b":1,"a":2}])",
       {},
       "[\n  {\n    \"a\": 2,\n    \"b\": 1\n  }\n]\n"},
      {"export writes the bytes alone",
       {"--json", "export", "w1", "-s", "2024-01-01", "-e", "2024-01-31"},
       "GET",
       "/api/websites/w1/export?" + k_january_pairs,
       200,
       R"({"zip":")" + k_archive_base64 + R"("})",
       {},
       k_archive},
  });
}

TEST_F(WebsitesCommands, ColourOnATerminal) {
  check(
      {
          {"get",
           {"get", "w1"},
           "GET",
           "/api/websites/w1?",
           200,
           k_blog,
           {},
           "",
           "\x1b[1;4mWebsite\x1b[0m\n  \x1b[1mID\x1b[0m: w1\n  \x1b[1mName\x1b[0m: Blog\n"
           "  \x1b[1mDomain\x1b[0m: blog.example\n"},
          {"reset",
           {"reset", "w1", "--yes"},
           "POST",
           "/api/websites/w1/reset?",
           200,
           "{}",
           "",
           "",
           "\x1b[32mWebsite w1 data reset\x1b[0m\n"},
      },
      RunOptions{.stdout_tty = true});
}

TEST_F(WebsitesCommands, ExportWritesTheDecodedBytesAndNothingElse) {
  const std::string zip_reply = R"({"zip":")" + k_archive_base64 + R"(","size":11})";
  check({
      {"a range from start to end",
       {"export", "w1", "-s", "2024-01-01", "-e", "2024-01-31"},
       "GET",
       "/api/websites/w1/export?" + k_january_pairs,
       200,
       zip_reply,
       {},
       k_archive,
       ""},
      {"without dates: the last 24 hours",
       {"export", "w1"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       zip_reply,
       {},
       k_archive,
       ""},
      {"an end alone is ignored",
       {"export", "w1", "-e", "2024-01-31"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       zip_reply,
       {},
       k_archive,
       ""},
      {"a start alone runs to now",
       {"export", "w1", "--start", "2024-01-01"},
       "GET",
       "/api/websites/w1/export?startAt=1704067200000&endAt=1709652030123",
       200,
       zip_reply,
       {},
       k_archive,
       ""},
      {"escapes in the text are decoded",
       {"export", "w1"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       R"({"zip":"UEsDBAD\/Chtb\u004dko="})",
       {},
       k_archive,
       ""},
      {"the array form",
       {"export", "w1"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       R"([")" + k_archive_base64 + R"("])",
       {},
       k_archive,
       ""},
      {"an empty text writes nothing",
       {"export", "w1"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       R"({"zip":""})",
       {},
       "",
       ""},
      {"--json writes the same bytes",
       {"--json", "export", "w1"},
       "GET",
       "/api/websites/w1/export?" + k_last_day_pairs,
       200,
       zip_reply,
       {},
       k_archive,
       ""},
  });
}

TEST_F(WebsitesCommands, ExportFailuresWriteNoByte) {
  const std::string route = "/api/websites/w1/export?" + k_last_day_pairs;
  const auto bad_zip = [&](std::string name, std::string zip, std::string message) {
    return GroupCase{std::move(name),
                     {"export", "w1"},
                     "GET",
                     route,
                     200,
                     R"({"zip":")" + zip + R"("})",
                     {},
                     "",
                     "Failed to decode export data: " + message + "\n",
                     1};
  };
  check({
      bad_zip("a line break", "UEsD\\nBAD/", "Invalid symbol 10, offset 4."),
      bad_zip("white space", "UEsD BAD/", "Invalid symbol 32, offset 4."),
      bad_zip("a length not a multiple of four", "UEsDBAD", "Invalid input length: 7"),
      bad_zip("three padding symbols", "UEsDB===", "Invalid padding"),
      bad_zip("bits after the data", "UEsDBAF=", "Invalid last symbol 70, offset 6."),
      {"no zip",
       {"export", "w1"},
       "GET",
       route,
       200,
       R"({"size":1})",
       {},
       "",
       "missing field `zip` at line 1 column 10\n",
       1},
      {"zip twice",
       {"export", "w1"},
       "GET",
       route,
       200,
       R"({"zip":"","zip":""})",
       {},
       "",
       "duplicate field `zip` at line 1 column 15\n",
       1},
      {"zip not a text",
       {"export", "w1"},
       "GET",
       route,
       200,
       R"({"zip":null})",
       {},
       "",
       "invalid type: null, expected a string at line 1 column 11\n",
       1},
      {"an empty body",
       {"export", "w1"},
       "GET",
       route,
       200,
       "",
       {},
       "",
       "EOF while parsing a value at line 1 column 0\n",
       1},
      {"a date that cannot be read sends nothing",
       {"export", "w1", "-s", "someday"},
       "GET",
       "",
       200,
       "",
       {},
       "",
       "Invalid relative date: someday\n",
       1},
      {"under --json the error is the document",
       {"--json", "export", "w1"},
       "GET",
       route,
       200,
       R"({"zip":"QR=="})",
       {},
       "{\"error\":\"Failed to decode export data: Invalid last symbol 82, offset 1.\"}\n",
       "",
       1},
  });
}

TEST_F(WebsitesCommands, FailuresOfTheServerAndOfDecoding) {
  check({
      {"refused", {"get", "w1"}, "GET", "/api/websites/w1?", 401, "", {}, "", "Not authenticated\n", 1},
      {"server message",
       {"delete", "w1"},
       "DELETE",
       "/api/websites/w1?",
       404,
       R"({"message":"No such website"})",
       {},
       "",
       "API error (404 Not Found): No such website\n",
       1},
      {"a website without a name",
       {"get", "w1"},
       "GET",
       "/api/websites/w1?",
       200,
       R"({"id":"w1"})",
       {},
       "",
       "missing field `name` at line 1 column 11\n",
       1},
      {"an empty answer to a creation",
       {"create", "--name", "B", "--domain", "b"},
       "POST",
       "/api/websites?",
       200,
       "",
       R"({"name":"B","domain":"b"})",
       "",
       "EOF while parsing a value at line 1 column 0\n",
       1},
      {"an empty answer to a reset",
       {"reset", "w1", "--yes"},
       "POST",
       "/api/websites/w1/reset?",
       200,
       "",
       "",
       "",
       "EOF while parsing a value at line 1 column 0\n",
       1},
      {"a reset answer that is not JSON",
       {"reset", "w1", "--yes"},
       "POST",
       "/api/websites/w1/reset?",
       200,
       "done",
       "",
       "",
       "expected value at line 1 column 1\n",
       1},
      {"list failure under --json",
       {"--json", "list"},
       "GET",
       "/api/websites?page=1&pageSize=25",
       500,
       "boom",
       {},
       "{\"error\":\"API error (500 Internal Server Error): boom\"}\n",
       "",
       1},
  });
}

TEST_F(WebsitesCommands, ResetWithoutYesSendsNothing) {
  const std::string refusal = "Use --yes to confirm data reset. This action cannot be undone.";
  check({
      {"human", {"reset", "w1"}, "POST", "", 200, "", {}, "", refusal + "\n", 1},
      {"json", {"--json", "reset", "w1"}, "POST", "", 200, "", {}, "{\"error\":\"" + refusal + "\"}\n", "", 1},
  });
}

TEST_F(WebsitesCommands, IdsAreOnePathSegment) {
  check({
      {"get",
       {"get", "a/b?c%d"},
       "GET",
       "/api/websites/a%2Fb%3Fc%25d?",
       200,
       R"({"id":"a/b?c%d","name":"N"})",
       {},
       "",
       "Website\n  ID: a/b?c%d\n  Name: N\n"},
      {"update",
       {"update", "a b"},
       "POST",
       "/api/websites/a%20b?",
       200,
       k_blog,
       "{}",
       "",
       "Website updated.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {"delete shows the id as typed",
       {"delete", "../x"},
       "DELETE",
       "/api/websites/..%2Fx?",
       200,
       "",
       {},
       "",
       "Website ../x deleted\n"},
      {"reset",
       {"reset", "?", "--yes"},
       "POST",
       "/api/websites/%3F/reset?",
       200,
       "{}",
       "",
       "",
       "Website ? data reset\n"},
      {"transfer",
       {"transfer", "%"},
       "POST",
       "/api/websites/%25/transfer?",
       200,
       k_blog,
       "{}",
       "",
       "Website transferred.\n  ID: w1\n"},
      {"export",
       {"export", "a/b"},
       "GET",
       "/api/websites/a%2Fb/export?" + k_last_day_pairs,
       200,
       R"({"zip":""})",
       {},
       "",
       ""},
      {"reports",
       {"reports", "#1"},
       "GET",
       "/api/websites/%231/reports?page=1&pageSize=25",
       200,
       "[]",
       {},
       "",
       "Reports\n  (no results)\n"},
  });
}

// The id rule seen through one group's commands from end to end; tests/api/ids_test.cpp
// holds it for every call that takes an id.
TEST_F(WebsitesCommands, IdsThatNameNoWebsiteAreRefusedBeforeAnyRequest) {
  std::vector<GroupCase> cases;
  for (const std::string id : {"", ".", ".."}) {
    const std::string refusal = "Invalid id: \"" + id + "\"\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"get", id},
                                                                                      {"update", id, "--name", "N"},
                                                                                      {"delete", id},
                                                                                      {"reset", id, "--yes"},
                                                                                      {"transfer", id},
                                                                                      {"export", id},
                                                                                      {"reports", id}}) {
      cases.push_back({args[0] + " \"" + id + "\"", args, "GET", "", 200, "", {}, "", refusal, 1});
    }
  }
  check(cases);
}

}  // namespace
}  // namespace vaxtel::test

namespace vaxtel::cli {
namespace {

using testing::outcome;

// A stream buffer that takes `room` bytes and then refuses with `error`, as a full disk or
// a closed pipe does; with `refuse_flush` it takes everything and fails the flush.
class Refusing : public std::streambuf {
 public:
  Refusing(std::size_t room, int error, bool refuse_flush = false)
      : m_room(room), m_error(error), m_refuse_flush(refuse_flush) {}
  const std::string& taken() const { return m_taken; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), m_room - m_taken.size());
    m_taken.append(data, n);
    if (n < static_cast<std::size_t>(count)) errno = m_error;
    return static_cast<std::streamsize>(n);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (!m_refuse_flush) return 0;
    errno = m_error;
    return -1;
  }

 private:
  std::size_t m_room;
  int m_error;
  bool m_refuse_flush;
  std::string m_taken;
};

// `size` bytes of every value.
std::string archive(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// More than three blocks of 768 KiB, and a last group with padding.
const std::string k_archive = archive(2'500'001);
const std::string k_text = test::base64_encode(k_archive);

TEST(WriteExportTest, WritesEveryByteAcrossBlocks) {
  std::ostringstream out;
  EXPECT_EQ(outcome(write_export(k_text, out)), "ok");
  EXPECT_TRUE(out.str() == k_archive) << "got " << out.str().size() << " bytes of " << k_archive.size();
}

TEST(WriteExportTest, ABadTextWritesNothingEvenWhenTheFaultIsAtTheEnd) {
  std::string text = k_text;
  const std::size_t at = text.size() - 5;
  text[at] = '\n';
  std::ostringstream out;
  EXPECT_EQ(outcome(write_export(text, out)),
            "Other: Failed to decode export data: Invalid symbol 10, offset " + std::to_string(at) + ".");
  EXPECT_EQ(out.str().size(), 0u);
}

TEST(WriteExportTest, AStreamThatStopsTakingBytesFailsTheExport) {
  struct Case {
    std::string name;
    std::size_t room;
    int error;
    bool refuse_flush;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"full in the first block", 1000, ENOSPC, false, "Failed to write export: No space left on device"},
      {"closed after two blocks", 2 * 786'432 + 1, EPIPE, false, "Failed to write export: Broken pipe"},
      {"refused at the flush", k_archive.size(), EIO, true, "Failed to write export: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Refusing buffer(c.room, c.error, c.refuse_flush);
    std::ostream out(&buffer);
    EXPECT_EQ(outcome(write_export(k_text, out)), "Other: " + c.want);
    EXPECT_TRUE(k_archive.starts_with(buffer.taken())) << "what arrived is the archive's start";
  }
}

}  // namespace
}  // namespace vaxtel::cli
