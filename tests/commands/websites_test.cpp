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

// A minimal website reply with three members. The other seven are absent, which --json writes as
// null (k_blog_json) and the human view leaves out.
const std::string k_blog = R"({"id":"w1","name":"Blog","domain":"blog.example"})";
// All ten members in the reverse of their printed order, plus an unknown "extra". The expected
// outputs show that both views put the members in a fixed order and drop members they do not know.
const std::string k_full_blog =
    R"({"resetAt":"2024-03-01T00:00:00Z","deletedAt":"2024-04-01T00:00:00Z","updatedAt":"2024-02-01T00:00:00Z",)"
    R"("createdAt":"2024-01-01T00:00:00Z","teamId":"t1","userId":"u1","shareId":"s1","domain":"blog.example",)"
    R"("name":"Blog","id":"w1","extra":1})";
// The --json form of k_full_blog: two-space indent, the fixed member order whatever order the
// reply used, "extra" gone, and a closing newline.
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
// The --json form of k_blog. Each absent member is written as null rather than left out, so the
// document keeps all ten keys.
const std::string k_blog_json =
    "{\n  \"id\": \"w1\",\n  \"name\": \"Blog\",\n  \"domain\": \"blog.example\",\n  \"shareId\": null,\n"
    "  \"userId\": null,\n  \"teamId\": null,\n  \"createdAt\": null,\n  \"updatedAt\": null,\n"
    "  \"deletedAt\": null,\n  \"resetAt\": null\n}\n";

// One page whose rows try each kind of cell: a string, the number 7, an empty string, null, and a
// member that is missing.
const std::string k_three_sites =
    R"({"data":[{"id":"w1","name":"Blog","domain":"blog.example"},{"id":7,"name":"","domain":null},)"
    R"({"id":"w3","name":"Shop"}],"count":3})";
// Each column is as wide as its widest cell or heading (Domain is 12, the width of blog.example),
// and cells are padded with trailing spaces. A number, null or missing value prints as "-"; an
// empty string prints as blanks.
const std::string k_three_sites_table =
    "  ID  Name  Domain      \n"
    "  --  ----  ------------\n"
    "  w1  Blog  blog.example\n"
    "  -         -           \n"
    "  w3  Shop  -           \n";

// An archive with the bytes a terminal would take as orders: NUL, 0xFF, a line feed and
// an escape sequence. Its base64 holds a "/", which a server may write as "\/".
const std::string k_archive("PK\x03\x04\x00\xff\n\x1b[2J", 11);
// Eleven bytes make three full groups of three and a last group of two, so the text is 4 × 4 = 16
// symbols ending in one "=".
const std::string k_archive_base64 = "UEsDBAD/ChtbMko=";

// -s 2024-01-01 -e 2024-01-31.
const std::string k_january_pairs = "startAt=1704067200000&endAt=1706659200000";
// The clock of every run, and the 24 hours that end then.
const auto k_now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709652030123));
// The end is k_now in milliseconds, and the start is 86,400,000 ms (24 hours) earlier:
// 1709652030123 − 86400000 = 1709565630123.
const std::string k_last_day_pairs = "startAt=1709565630123&endAt=1709652030123";

// Runs each case's command line in-process against the fixture's loopback server and compares what
// was sent and printed.
class WebsitesCommands : public FakeServerTest {
 protected:
  // The options every case shares, placed before the group name: the server's URL and an API key.
  std::vector<std::string> common() const { return {"--url", server.url(), "--api-key", "k3y", "websites"}; }
  // opts is taken by value, so a caller's options such as stdout_tty are kept while the clock is
  // overridden.
  void check(const std::vector<GroupCase>& cases, RunOptions opts = {}) {
    // A fixed now makes the export's default range give exactly the pairs in k_last_day_pairs on
    // every run.
    opts.now = k_now;
    check_cases(server, common(), cases, opts);
  }
};

TEST_F(WebsitesCommands, EachSubcommandSendsItsRequestAndPrintsForAPerson) {
  // The query is always written as page, pageSize, query, orderBy, whatever order the options were
  // typed in. "shop & co" is sent as shop+%26+co, and an empty --query is still sent. The footer
  // "51-100 of 120 (page 2 of 3)" is derived as (2−1)×50+1 = 51, min(2×50, 120) = 100, and
  // ceil(120/50) = 3. The human get view leaves out deletedAt and resetAt even when they are
  // given. Bodies use a fixed key order. Reports print no footer even when a count comes back.
  check({
      {.name = "list with the default page",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = k_three_sites,
       .want_err = "Websites\n" + k_three_sites_table + "  Showing 1-3 of 3 (page 1 of 1)\n"},
      {.name = "list with every option, in the fixed order",
       .args = {"list", "--order-by", "name", "-q", "shop & co", "--page-size", "50", "--page", "2"},
       .route = "/api/websites?page=2&pageSize=50&query=shop+%26+co&orderBy=name",
       .reply = R"({"data":[{"id":"w1","name":"Blog","domain":""}],"count":120})",
       .want_err = "Websites\n  ID  Name  Domain\n  --  ----  ------\n  w1  Blog        \n"
                   "  Showing 51-100 of 120 (page 2 of 3)\n"},
      {.name = "list with an empty query sends it",
       .args = {"list", "--query", ""},
       .route = "/api/websites?page=1&pageSize=25&query=",
       .reply = R"({"data":[],"count":0})",
       .want_err = "Websites\n  (no results)\n  Showing 1-0 of 0 (page 1 of 0)\n"},
      {.name = "get shows the members that are given",
       .args = {"get", "w1"},
       .route = "/api/websites/w1?",
       .reply = k_full_blog,
       .want_err =
           "Website\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n  Share ID: s1\n  User ID: u1\n  Team ID: t1\n"
           "  Created: 2024-01-01T00:00:00Z\n  Updated: 2024-02-01T00:00:00Z\n"},
      {.name = "get without a domain",
       .args = {"get", "w1"},
       .route = "/api/websites/w1?",
       .reply = R"({"id":"w1","name":"Blog","domain":null,"resetAt":"2024-03-01T00:00:00Z"})",
       .want_err = "Website\n  ID: w1\n  Name: Blog\n"},
      {.name = "create with the required options",
       .args = {"create", "--name", "My Site", "--domain", "example.com"},
       .method = "POST",
       .route = "/api/websites?",
       .reply = R"({"id":"w2","name":"My Site"})",
       .want_body = R"({"name":"My Site","domain":"example.com"})",
       .want_err = "Website created.\n  ID: w2\n  Name: My Site\n"},
      {.name = "create with a share and a team",
       .args = {"create", "--team-id", "t1", "--name", "B", "--domain", "b.test", "--share-id", "s"},
       .method = "POST",
       .route = "/api/websites?",
       .reply = k_blog,
       .want_body = R"({"name":"B","domain":"b.test","shareId":"s","teamId":"t1"})",
       .want_err = "Website created.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {.name = "update without options sends an empty object",
       .args = {"update", "w1"},
       .method = "POST",
       .route = "/api/websites/w1?",
       .reply = k_blog,
       .want_body = "{}",
       .want_err = "Website updated.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {.name = "update with every option",
       .args = {"update", "w1", "--share-id", "", "--domain", "d", "--name", "N"},
       .method = "POST",
       .route = "/api/websites/w1?",
       .reply = R"({"id":"w1","name":"N"})",
       .want_body = R"({"name":"N","domain":"d","shareId":""})",
       .want_err = "Website updated.\n  ID: w1\n  Name: N\n"},
      {.name = "delete",
       .args = {"delete", "w1"},
       .method = "DELETE",
       .route = "/api/websites/w1?",
       .want_err = "Website w1 deleted\n"},
      {.name = "delete reads no body",
       .args = {"delete", "w1"},
       .method = "DELETE",
       .route = "/api/websites/w1?",
       .status = 204,
       .reply = "not json",
       .want_err = "Website w1 deleted\n"},
      {.name = "reset with --yes",
       .args = {"reset", "w1", "--yes"},
       .method = "POST",
       .route = "/api/websites/w1/reset?",
       .reply = R"({"ok":true})",
       .want_body = "",
       .want_err = "Website w1 data reset\n"},
      {.name = "transfer without options sends an empty object",
       .args = {"transfer", "w1"},
       .method = "POST",
       .route = "/api/websites/w1/transfer?",
       .reply = k_full_blog,
       .want_body = "{}",
       .want_err = "Website transferred.\n  ID: w1\n  User ID: u1\n  Team ID: t1\n"},
      {.name = "transfer to a user",
       .args = {"transfer", "w1", "--team-id", "t2", "--user-id", "u2"},
       .method = "POST",
       .route = "/api/websites/w1/transfer?",
       .reply = R"({"id":"w1","name":"Blog","userId":"u2"})",
       .want_body = R"({"userId":"u2","teamId":"t2"})",
       .want_err = "Website transferred.\n  ID: w1\n  User ID: u2\n"},
      {.name = "reports with the default page",
       .args = {"reports", "w1"},
       .route = "/api/websites/w1/reports?page=1&pageSize=25",
       .reply = R"({"data":[{"id":"r1","name":"Funnel","type":"funnel"},{"id":"r2","name":5}],"count":2})",
       .want_err = "Reports\n  ID  Name    Type  \n  --  ------  ------\n  r1  Funnel  funnel\n  r2  -       -     \n"},
      {.name = "reports tabulate a bare array, with no footer",
       .args = {"reports", "w1", "--page", "3", "--page-size", "0"},
       .route = "/api/websites/w1/reports?page=3&pageSize=0",
       .reply = R"([{"id":"r1","name":"F","type":"goal"}])",
       .want_err = "Reports\n  ID  Name  Type\n  --  ----  ----\n  r1  F     goal\n"},
  });
}

// With the default page and size, a count of 0 still prints "Showing 1-0 of 0 (page 1 of 0)", so a
// footer is left out only for the inputs below.
TEST_F(WebsitesCommands, ListFootersOnlyWithAnIntegerCountAndAUsablePage) {
  // Each case keeps the answer's rows empty so that only the footer can differ. The largest page
  // is 2^62, and 2^62 × 4 = 2^64 does not fit in 64 bits. The count 18446744073709551615 is the
  // largest unsigned 64-bit value. A fractional count, a count sent as text, a page size of 0 and
  // a page of −1 each drop the footer instead of printing a wrong range.
  check({
      {.name = "fractional count",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"({"data":[],"count":3.5})",
       .want_err = "Websites\n  (no results)\n"},
      {.name = "count as text",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"({"data":[],"count":"3"})",
       .want_err = "Websites\n  (no results)\n"},
      {.name = "count beyond 64 bits",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"({"data":[],"count":18446744073709551615})",
       .want_err = "Websites\n  (no results)\n"},
      {.name = "page size 0",
       .args = {"list", "--page-size", "0"},
       .route = "/api/websites?page=1&pageSize=0",
       .reply = R"({"data":[],"count":3})",
       .want_err = "Websites\n  (no results)\n"},
      {.name = "negative page",
       .args = {"list", "--page=-1"},
       .route = "/api/websites?page=-1&pageSize=25",
       .reply = R"({"data":[],"count":3})",
       .want_err = "Websites\n  (no results)\n"},
      {.name = "a page whose end would overflow",
       .args = {"list", "--page", "4611686018427387904", "--page-size", "4"},
       .route = "/api/websites?page=4611686018427387904&pageSize=4",
       .reply = R"({"data":[],"count":3})",
       .want_err = "Websites\n  (no results)\n"},
  });
}

// The heading still goes to standard error, while standard output gets the answer re-indented with
// its keys sorted (b, a becomes a, b).
TEST_F(WebsitesCommands, AnswersWithoutATableGoToStandardOutputAsJson) {
  check({
      {.name = "list of a bare array",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"([{"id":"w1"}])",
       .want_out = "[\n  {\n    \"id\": \"w1\"\n  }\n]\n",
       .want_err = "Websites\n"},
      {.name = "list whose data is no array",
       .args = {"list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"({"data":{"b":1,"a":2},"count":1})",
       .want_out = "{\n  \"count\": 1,\n  \"data\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n",
       .want_err = "Websites\n"},
      {.name = "reports of an object",
       .args = {"reports", "w1"},
       .route = "/api/websites/w1/reports?page=1&pageSize=25",
       .reply = R"({"total":0})",
       .want_out = "{\n  \"total\": 0\n}\n",
       .want_err = "Reports\n"},
  });
}

// list and reports print the answer as it came, keys sorted. get, create, update and transfer
// print the website record with its ten members. delete and reset print a result object built from
// the id. Export writes only the decoded bytes, with no JSON around them.
TEST_F(WebsitesCommands, JsonPrintsTheRecordTheAnswerOrTheResult) {
  // Under --json nothing is expected on standard error; every document goes to standard output.
  check({
      {.name = "list as it came, keys sorted",
       .args = {"--json", "list"},
       .route = "/api/websites?page=1&pageSize=25",
       .reply = R"({"data":[],"count":0,"b":null})",
       .want_out = "{\n  \"b\": null,\n  \"count\": 0,\n  \"data\": []\n}\n"},
      {.name = "get with all ten members",
       .args = {"--json", "get", "w1"},
       .route = "/api/websites/w1?",
       .reply = k_full_blog,
       .want_out = k_full_blog_json},
      {.name = "create",
       .args = {"--json", "create", "--name", "Blog", "--domain", "blog.example"},
       .method = "POST",
       .route = "/api/websites?",
       .reply = k_blog,
       .want_body = R"({"name":"Blog","domain":"blog.example"})",
       .want_out = k_blog_json},
      {.name = "update",
       .args = {"--json", "update", "w1", "--name", "Blog"},
       .method = "POST",
       .route = "/api/websites/w1?",
       .reply = k_blog,
       .want_body = R"({"name":"Blog"})",
       .want_out = k_blog_json},
      {.name = "delete",
       .args = {"--json", "delete", "w/1"},
       .method = "DELETE",
       .route = "/api/websites/w%2F1?",
       .want_out = "{\n  \"deleted\": true,\n  \"id\": \"w/1\"\n}\n"},
      {.name = "reset",
       .args = {"--json", "reset", "w1", "--yes"},
       .method = "POST",
       .route = "/api/websites/w1/reset?",
       .reply = "null",
       .want_body = "",
       .want_out = "{\n  \"id\": \"w1\",\n  \"ok\": true\n}\n"},
      {.name = "transfer",
       .args = {"--json", "transfer", "w1", "--user-id", "u1"},
       .method = "POST",
       .route = "/api/websites/w1/transfer?",
       .reply = k_blog,
       .want_body = R"({"userId":"u1"})",
       .want_out = k_blog_json},
      {.name = "reports",
       .args = {"--json", "reports", "w1"},
       .route = "/api/websites/w1/reports?page=1&pageSize=25",
       .reply = R"([{"b":1,"a":2}])",
       .want_out = "[\n  {\n    \"a\": 2,\n    \"b\": 1\n  }\n]\n"},
      {.name = "export writes the bytes alone",
       .args = {"--json", "export", "w1", "-s", "2024-01-01", "-e", "2024-01-31"},
       .route = "/api/websites/w1/export?" + k_january_pairs,
       .reply = R"({"zip":")" + k_archive_base64 + R"("})",
       .want_out = k_archive},
  });
}

// Only stdout_tty is set, yet the escapes appear in what goes to standard error: the heading in
// bold and underline, labels in bold, and the reset line in green.
TEST_F(WebsitesCommands, ColourOnATerminal) {
  check(
      {
          {.name = "get",
           .args = {"get", "w1"},
           .route = "/api/websites/w1?",
           .reply = k_blog,
           .want_err = "\x1b[1;4mWebsite\x1b[0m\n  \x1b[1mID\x1b[0m: w1\n  \x1b[1mName\x1b[0m: Blog\n"
                       "  \x1b[1mDomain\x1b[0m: blog.example\n"},
          {.name = "reset",
           .args = {"reset", "w1", "--yes"},
           .method = "POST",
           .route = "/api/websites/w1/reset?",
           .reply = "{}",
           .want_body = "",
           .want_err = "\x1b[32mWebsite w1 data reset\x1b[0m\n"},
      },
      RunOptions{.stdout_tty = true});
}

// Every case expects the eleven raw bytes of k_archive on standard output, unchanged, including
// NUL, 0xFF, the line feed and the escape sequence.
TEST_F(WebsitesCommands, ExportWritesTheDecodedBytesAndNothingElse) {
  // A reply with a member besides "zip"; the "size" member is ignored.
  const std::string zip_reply = R"({"zip":")" + k_archive_base64 + R"(","size":11})";
  check({
      {.name = "a range from start to end",
       .args = {"export", "w1", "-s", "2024-01-01", "-e", "2024-01-31"},
       .route = "/api/websites/w1/export?" + k_january_pairs,
       .reply = zip_reply,
       .want_out = k_archive},
      {.name = "without dates: the last 24 hours",
       .args = {"export", "w1"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = zip_reply,
       .want_out = k_archive},
      {.name = "an end alone is ignored",
       .args = {"export", "w1", "-e", "2024-01-31"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = zip_reply,
       .want_out = k_archive},
      {.name = "a start alone runs to now",
       .args = {"export", "w1", "--start", "2024-01-01"},
       .route = "/api/websites/w1/export?startAt=1704067200000&endAt=1709652030123",
       .reply = zip_reply,
       .want_out = k_archive},
      {.name = "escapes in the text are decoded",
       .args = {"export", "w1"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = R"({"zip":"UEsDBAD\/Chtb\u004dko="})",
       .want_out = k_archive},
      {.name = "the array form",
       .args = {"export", "w1"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = R"([")" + k_archive_base64 + R"("])",
       .want_out = k_archive},
      {.name = "an empty text writes nothing",
       .args = {"export", "w1"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = R"({"zip":""})"},
      {.name = "--json writes the same bytes",
       .args = {"--json", "export", "w1"},
       .route = "/api/websites/w1/export?" + k_last_day_pairs,
       .reply = zip_reply,
       .want_out = k_archive},
  });
}

// Each failure exits 1 and expects an empty standard output, so no partial archive reaches it.
TEST_F(WebsitesCommands, ExportFailuresWriteNoByte) {
  const std::string route = "/api/websites/w1/export?" + k_last_day_pairs;
  // The zip text goes into the reply between JSON quotes, so JSON escapes in it are decoded first:
  // "\\n" in the source becomes a real line feed, byte 10.
  const auto bad_zip = [&](std::string name, std::string zip, std::string message) {
    return GroupCase{.name = std::move(name),
                     .args = {"export", "w1"},
                     .route = route,
                     .reply = R"({"zip":")" + zip + R"("})",
                     .want_err = "Failed to decode export data: " + message + "\n",
                     .want_exit = 1};
  };
  // The messages give the symbol's byte value and its index: a line feed (10) or a space (32) at
  // index 4. "UEsDBAD" has length 7, which is not a multiple of four. Three "=" are too many. In
  // "UEsDBAF=" the final "F" (70, index 6) carries bits past the last byte. Reply errors point at
  // the end of the offending part: column 10 is the closing brace of {"size":1}, and column 15 is
  // the closing quote of the second "zip" key. The bad date exits before any request, so that case
  // has no route.
  check({
      bad_zip("a line break", "UEsD\\nBAD/", "Invalid symbol 10, offset 4."),
      bad_zip("white space", "UEsD BAD/", "Invalid symbol 32, offset 4."),
      bad_zip("a length not a multiple of four", "UEsDBAD", "Invalid input length: 7"),
      bad_zip("three padding symbols", "UEsDB===", "Invalid padding"),
      bad_zip("bits after the data", "UEsDBAF=", "Invalid last symbol 70, offset 6."),
      {.name = "no zip",
       .args = {"export", "w1"},
       .route = route,
       .reply = R"({"size":1})",
       .want_err = "missing field `zip` at line 1 column 10\n",
       .want_exit = 1},
      {.name = "zip twice",
       .args = {"export", "w1"},
       .route = route,
       .reply = R"({"zip":"","zip":""})",
       .want_err = "duplicate field `zip` at line 1 column 15\n",
       .want_exit = 1},
      {.name = "zip not a text",
       .args = {"export", "w1"},
       .route = route,
       .reply = R"({"zip":null})",
       .want_err = "invalid type: null, expected a string at line 1 column 11\n",
       .want_exit = 1},
      {.name = "an empty body",
       .args = {"export", "w1"},
       .route = route,
       .want_err = "EOF while parsing a value at line 1 column 0\n",
       .want_exit = 1},
      {.name = "a date that cannot be read sends nothing",
       .args = {"export", "w1", "-s", "someday"},
       .want_err = "Invalid relative date: someday\n",
       .want_exit = 1},
      {.name = "under --json the error is the document",
       .args = {"--json", "export", "w1"},
       .route = route,
       .reply = R"({"zip":"QR=="})",
       .want_out = "{\"error\":\"Failed to decode export data: Invalid last symbol 82, offset 1.\"}\n",
       .want_exit = 1},
  });
}

// A 401 gets a fixed text. A 404 shows the server's message after the status line. A reply without
// "name" fails decoding, so name is required in the website record. The create and reset answers
// must be JSON even though reset prints none of it. Under --json the failure becomes a one-line
// error document on standard output.
TEST_F(WebsitesCommands, FailuresOfTheServerAndOfDecoding) {
  check({
      {.name = "refused",
       .args = {"get", "w1"},
       .route = "/api/websites/w1?",
       .status = 401,
       .want_err = "Not authenticated\n",
       .want_exit = 1},
      {.name = "server message",
       .args = {"delete", "w1"},
       .method = "DELETE",
       .route = "/api/websites/w1?",
       .status = 404,
       .reply = R"({"message":"No such website"})",
       .want_err = "API error (404 Not Found): No such website\n",
       .want_exit = 1},
      {.name = "a website without a name",
       .args = {"get", "w1"},
       .route = "/api/websites/w1?",
       .reply = R"({"id":"w1"})",
       .want_err = "missing field `name` at line 1 column 11\n",
       .want_exit = 1},
      {.name = "an empty answer to a creation",
       .args = {"create", "--name", "B", "--domain", "b"},
       .method = "POST",
       .route = "/api/websites?",
       .want_body = R"({"name":"B","domain":"b"})",
       .want_err = "EOF while parsing a value at line 1 column 0\n",
       .want_exit = 1},
      {.name = "an empty answer to a reset",
       .args = {"reset", "w1", "--yes"},
       .method = "POST",
       .route = "/api/websites/w1/reset?",
       .want_body = "",
       .want_err = "EOF while parsing a value at line 1 column 0\n",
       .want_exit = 1},
      {.name = "a reset answer that is not JSON",
       .args = {"reset", "w1", "--yes"},
       .method = "POST",
       .route = "/api/websites/w1/reset?",
       .reply = "done",
       .want_body = "",
       .want_err = "expected value at line 1 column 1\n",
       .want_exit = 1},
      {.name = "list failure under --json",
       .args = {"--json", "list"},
       .route = "/api/websites?page=1&pageSize=25",
       .status = 500,
       .reply = "boom",
       .want_out = "{\"error\":\"API error (500 Internal Server Error): boom\"}\n",
       .want_exit = 1},
  });
}

// Confirmation is checked before any request is made, so both cases give a method but no route.
TEST_F(WebsitesCommands, ResetWithoutYesSendsNothing) {
  const std::string refusal = "Use --yes to confirm data reset. This action cannot be undone.";
  check({
      {.name = "human", .args = {"reset", "w1"}, .method = "POST", .want_err = refusal + "\n", .want_exit = 1},
      {.name = "json",
       .args = {"--json", "reset", "w1"},
       .method = "POST",
       .want_out = "{\"error\":\"" + refusal + "\"}\n",
       .want_exit = 1},
  });
}

// Each id is percent-encoded as one path segment: "/" as %2F, "?" as %3F, "%" as %25, a space as
// %20 and "#" as %23. Human output still shows the id as typed, for example "../x".
TEST_F(WebsitesCommands, IdsAreOnePathSegment) {
  check({
      {.name = "get",
       .args = {"get", "a/b?c%d"},
       .route = "/api/websites/a%2Fb%3Fc%25d?",
       .reply = R"({"id":"a/b?c%d","name":"N"})",
       .want_err = "Website\n  ID: a/b?c%d\n  Name: N\n"},
      {.name = "update",
       .args = {"update", "a b"},
       .method = "POST",
       .route = "/api/websites/a%20b?",
       .reply = k_blog,
       .want_body = "{}",
       .want_err = "Website updated.\n  ID: w1\n  Name: Blog\n  Domain: blog.example\n"},
      {.name = "delete shows the id as typed",
       .args = {"delete", "../x"},
       .method = "DELETE",
       .route = "/api/websites/..%2Fx?",
       .want_err = "Website ../x deleted\n"},
      {.name = "reset",
       .args = {"reset", "?", "--yes"},
       .method = "POST",
       .route = "/api/websites/%3F/reset?",
       .reply = "{}",
       .want_body = "",
       .want_err = "Website ? data reset\n"},
      {.name = "transfer",
       .args = {"transfer", "%"},
       .method = "POST",
       .route = "/api/websites/%25/transfer?",
       .reply = k_blog,
       .want_body = "{}",
       .want_err = "Website transferred.\n  ID: w1\n"},
      {.name = "export",
       .args = {"export", "a/b"},
       .route = "/api/websites/a%2Fb/export?" + k_last_day_pairs,
       .reply = R"({"zip":""})"},
      {.name = "reports",
       .args = {"reports", "#1"},
       .route = "/api/websites/%231/reports?page=1&pageSize=25",
       .reply = "[]",
       .want_err = "Reports\n  (no results)\n"},
  });
}

// The id rule seen through one group's commands from end to end; tests/api/ids_test.cpp
// holds it for every call that takes an id.
TEST_F(WebsitesCommands, IdsThatNameNoWebsiteAreRefusedBeforeAnyRequest) {
  // Three ids × seven commands = 21 cases. None has a route, because each is refused before a
  // request.
  std::vector<GroupCase> cases;
  // Each literal is copied into a std::string so that it can be joined into names and argument
  // lists.
  for (const std::string id : {"", ".", ".."}) {
    const std::string refusal = "Invalid id: \"" + id + "\"\n";
    // reset carries --yes and update carries --name, so that the id is the only thing refused. A
    // missing confirmation would otherwise give its own message first.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"get", id},
                                                                                      {"update", id, "--name", "N"},
                                                                                      {"delete", id},
                                                                                      {"reset", id, "--yes"},
                                                                                      {"transfer", id},
                                                                                      {"export", id},
                                                                                      {"reports", id}}) {
      // The case name quotes the id, so the empty id still gets a distinct name such as get "".
      cases.push_back({.name = args[0] + " \"" + id + "\"", .args = args, .want_err = refusal, .want_exit = 1});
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
  // Sets no put area, so every byte the stream writes reaches xsputn, directly or through
  // overflow.
  Refusing(std::size_t room, int error, bool refuse_flush = false)
      : m_room(room), m_error(error), m_refuse_flush(refuse_flush) {}
  // What was accepted before the refusal, so a test can check that it is a prefix of the archive.
  const std::string& taken() const { return m_taken; }

 protected:
  // Accepts up to the room left and reports a short count. The stream takes a short count as
  // failure.
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    // taken never exceeds room, so the subtraction cannot wrap. With room 1000 and 400 bytes
    // taken, a request for 800 accepts 600.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), m_room - m_taken.size());
    m_taken.append(data, n);
    // errno is set only when bytes are refused. The expected messages carry the texts of these
    // errno values.
    if (n < static_cast<std::size_t>(count)) errno = m_error;
    return static_cast<std::streamsize>(n);
  }
  // The single-character path taken by sputc when there is no put area.
  int_type overflow(int_type c) override {
    // A call with eof asks for no byte to be written, and not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    // Returning eof on refusal makes the ostream set badbit.
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  // Called on flush. Returning −1 makes the flush fail even when every byte was taken.
  int sync() override {
    if (!m_refuse_flush) return 0;
    errno = m_error;
    return -1;
  }

 private:
  // Room is counted against the total accepted, not against each call.
  std::size_t m_room;
  int m_error;
  bool m_refuse_flush;
  std::string m_taken;
};

// `size` bytes of every value.
std::string archive(std::size_t size) {
  std::string bytes(size, '\0');
  // i×7 alone runs through all 256 byte values over any 256 consecutive i because 7 is odd; adding
  // i/256 shifts that run by one for each block of 256.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// More than three blocks of 768 KiB, and a last group with padding.
const std::string k_archive = archive(2'500'001);
// 2,500,001 = 3 × 833,333 + 2, so the last base64 group holds two bytes and ends in one "=".
// Divided into 786,432-byte blocks, the archive spans four: three full blocks and a partial one.
const std::string k_text = test::base64_encode(k_archive);

TEST(WriteExportTest, WritesEveryByteAcrossBlocks) {
  std::ostringstream out;
  EXPECT_EQ(outcome(write_export(k_text, out)), "ok");
  // Compared with == rather than EXPECT_EQ, so that a failure prints two sizes instead of
  // megabytes of bytes.
  EXPECT_TRUE(out.str() == k_archive) << "got " << out.str().size() << " bytes of " << k_archive.size();
}

TEST(WriteExportTest, ABadTextWritesNothingEvenWhenTheFaultIsAtTheEnd) {
  std::string text = k_text;
  // The line feed goes five symbols from the end, inside the last block, so the output stays empty
  // only if the whole text is checked before any write.
  const std::size_t at = text.size() - 5;
  text[at] = '\n';
  std::ostringstream out;
  // The offset in the message is the index into the text where the line feed was placed.
  EXPECT_EQ(outcome(write_export(text, out)),
            "Other: Failed to decode export data: Invalid symbol 10, offset " + std::to_string(at) + ".");
  // An ostringstream keeps whatever reaches it, so a size of 0 shows that no byte was written.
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
  // The first stream refuses 1000 bytes into the first block. The second takes two full
  // 786,432-byte blocks and one byte of the third. The third takes every byte and fails only at
  // the flush.
  const std::vector<Case> cases = {
      {"full in the first block", 1000, ENOSPC, false, "Failed to write export: No space left on device"},
      {"closed after two blocks", 2 * 786'432 + 1, EPIPE, false, "Failed to write export: Broken pipe"},
      {"refused at the flush", k_archive.size(), EIO, true, "Failed to write export: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new buffer, so the room and taken bytes start fresh.
    Refusing buffer(c.room, c.error, c.refuse_flush);
    std::ostream out(&buffer);
    EXPECT_EQ(outcome(write_export(k_text, out)), "Other: " + c.want);
    // Whatever was accepted before the refusal must be the archive's own start, in order, with
    // nothing reordered or invented.
    EXPECT_TRUE(k_archive.starts_with(buffer.taken())) << "what arrived is the archive's start";
  }
}

}  // namespace
}  // namespace vaxtel::cli
