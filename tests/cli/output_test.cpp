// Tests of the output helpers: exact text of tables, field lines, values, pagination,
// masking, terminal escaping, colour bytes and the colour decision.
#include <functional>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "api/json_document.hpp"
#include "api/json_reader.hpp"
#include "api/json_writer.hpp"
#include "api/utf8.hpp"
#include "cli/output.hpp"
#include "cli/style.hpp"
#include "tests/support/counting_stream.hpp"

namespace vaxtel::cli {
namespace {

using nlohmann::json;

const Style k_plain(Colour::Off);
const Style k_coloured(Colour::On);

struct TableCase {
  std::string name;
  std::vector<std::string> headers;
  std::vector<TableRow> rows;
  std::string want;
};

TEST(RenderTable, LaysOutColumnsByBytesAndFillsByCharacters) {
  const std::vector<TableCase> cases = {
      {"no rows", {"ID", "Name"}, {}, "  (no results)\n"},
      {"widest cell or header sets the width, last column filled",
       {"ID", "Name"},
       {{"1", "Blog"}, {"22", "X"}},
       "  ID  Name\n  --  ----\n  1   Blog\n  22  X   \n"},
      // "é" is 2 bytes: the column is 3 wide although "éx" shows as 2 characters.
      {"non-ASCII cell widens by bytes", {"A"}, {{"\xC3\xA9x"}}, "  A  \n  ---\n  \xC3\xA9x \n"},
      {"cells past the last header keep their own width",
       {"A"},
       {{"1", "extra", "\xC3\xA9"}},
       "  A\n  -\n  1  extra  \xC3\xA9 \n"},
      {"short row has fewer cells", {"A", "B"}, {{"xy"}, {"1", "2"}}, "  A   B\n  --  -\n  xy\n  1   2\n"},
      {"controls are escaped and counted as shown",
       {"V"},
       {{"a\nb\tc"}, {"\x1b[31m"}, {"\xC2\x9B"}},
       "  V       \n  --------\n  a\\nb\\tc \n  \\x1b[31m\n  \\u{9b}  \n"},
      {"invalid UTF-8 becomes U+FFFD", {"V"}, {{"a\xFFz"}}, "  V    \n  -----\n  a\xEF\xBF\xBDz  \n"},
      {"outside text in a header is escaped too", {"K\x07"}, {{"1"}}, "  K\\x07\n  -----\n  1    \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_table(c.headers, c.rows, k_plain), c.want);
  }
}

TEST(RenderTable, ColourMakesHeaderBoldAndRuleDim) {
  EXPECT_EQ(render_table({"ID", "Name"}, {{"1", "Blog"}}, k_coloured),
            "  \x1b[1mID  Name\x1b[0m\n  \x1b[2m--  ----\x1b[0m\n  1   Blog\n");
}

struct ValueCase {
  std::string name;
  json value;
  std::string want;
};

TEST(RenderValue, PicksTheShapeFromTheValue) {
  const std::vector<ValueCase> cases = {
      {"array of objects is a table keyed by the first object",
       json::array({{{"b", 1}, {"a", nullptr}}, {{"a", "x"}}, 5}), "  a  b\n  -  -\n  -  1\n  x  -\n"},
      {"nested values in cells are compact JSON", json::array({{{"k", {{"z", 1}, {"y", json::array({true})}}}}}),
       "  k                 \n  ------------------\n  {\"y\":[true],\"z\":1}\n"},
      {"empty array", json::array(), "[]\n"},
      {"array of scalars, one per line", json::array({1, "a"}), "  1\n  \"a\"\n"},
      {"lone string keeps its quotes", "a", "\"a\"\n"},
      {"null", nullptr, "null\n"},
      {"object as fields", {{"n", 2}}, "  n: 2\n"},
      {"C1 control inside a JSON string is escaped as JSON escapes it", json::array({"\xC2\x9B"}), "  \"\\u009b\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_value(c.value, k_plain), c.want);
  }
}

// The start of a field line, and pretty JSON in a person's rendering: escaped for the
// terminal as field lines and JSON blocks are.
TEST(RenderLabelAndJsonBlock, EscapeAsTheLinesTheyBelongTo) {
  EXPECT_EQ(render_label("A\nB", k_plain), "  A\\nB: ");
  EXPECT_EQ(render_label("Name", k_coloured), "  \x1b[1mName\x1b[0m: ");
  EXPECT_EQ(render_label("Name", k_plain) + "x\n", render_field("Name", "x", k_plain));
  EXPECT_EQ(render_json_block(json{{"k", "\xC2\x9B\x7F"}, {"n", json::array({1})}}),
            "{\n  \"k\": \"\\u009b\\x7f\",\n  \"n\": [\n    1\n  ]\n}\n");
}

TEST(RenderObjectFields, SkipsNullsAndKeepsKeyOrder) {
  const json object = {{"c", "x"}, {"a", nullptr}, {"b", true}, {"d", {{"q", 1.5}}}};
  EXPECT_EQ(render_object_fields(object, k_plain), "  b: true\n  c: x\n  d: {\"q\":1.5}\n");
  EXPECT_EQ(render_object_fields(json::array({1}), k_plain), "");
  EXPECT_EQ(render_object_fields({{"k", "v"}}, k_coloured), "  \x1b[1mk\x1b[0m: v\n");
  // A member from the server can't move the cursor, nor start a line of its own.
  EXPECT_EQ(render_object_fields({{"k", "a\x1b[2Jb\nc\td"}, {"x\ny", 1}}, k_plain),
            "  k: a\\x1b[2Jb\\nc\\td\n  x\\ny: 1\n");
}

TEST(MemberText, EachRuleGivesItsText) {
  const json object = {{"f", 1.5}, {"i", 10},  {"n", nullptr}, {"o", {{"a", 1}, {"b", "c"}}}, {"s", "str"},
                       {"e", ""},  {"d", "-"}, {"t", true},    {"u", json::array({1, 2})}};
  struct Case {
    std::string key;
    std::string text;                          // MemberRule::text
    std::optional<std::string> text_if_given;  // MemberRule::text_if_given
    std::string any;                           // MemberRule::any
  };
  const std::vector<Case> cases = {
      {"s", "str", "str", "str"},
      {"e", "", "", ""},
      // A string "-" is told apart from no string.
      {"d", "-", "-", "-"},
      {"f", "-", std::nullopt, "1.5"},
      {"i", "-", std::nullopt, "10"},
      {"t", "-", std::nullopt, "true"},
      {"o", "-", std::nullopt, "{\"a\":1,\"b\":\"c\"}"},
      {"u", "-", std::nullopt, "[1,2]"},
      {"n", "-", std::nullopt, "-"},
      {"missing", "-", std::nullopt, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(member_text(object, c.key, MemberRule::text), c.text);
    EXPECT_EQ(member_text(object, c.key, MemberRule::text_if_given), c.text_if_given);
    EXPECT_EQ(member_text(object, c.key, MemberRule::any), c.any);
  }
  // A value that is not an object has no members.
  for (const json& value : {json::array({object}), json("s"), json(nullptr)}) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(member_text(value, "s", MemberRule::text), "-");
    EXPECT_EQ(member_text(value, "s", MemberRule::text_if_given), std::nullopt);
    EXPECT_EQ(member_text(value, "i", MemberRule::any), "-");
  }
}

api::JsonDocument text_answer(std::string text) {
  auto answer = api::JsonDocument::from_body(std::move(text));
  if (!answer) ADD_FAILURE() << answer.error().to_string();
  return std::move(*answer);
}

std::string first_member_keys(const json& row) {
  std::string keys;
  for (const auto& item : row.items()) keys += item.key();
  return keys.empty() ? "-" : keys;
}

TEST(RenderRows, EachColumnFollowsItsRule) {
  const std::vector<Member> columns = {{"Name", "name"},
                                       {"Count", "count", MemberRule::any},
                                       {"Count as text", "count"},
                                       {"Given", "count", MemberRule::text_if_given},
                                       {.label = "Keys", .text = first_member_keys}};
  // A string shows bare under every rule; only `any` shows other values, and a cell is
  // never left out.
  const json rows = json::parse(R"([{"name":"a","count":3},{"name":7,"count":null},"odd",{"count":"4"}])");
  EXPECT_EQ(render_rows(columns, rows, Style(Colour::Off)),
            "  Name  Count  Count as text  Given  Keys     \n"
            "  ----  -----  -------------  -----  ---------\n"
            "  a     3      -              -      countname\n"
            "  -     -      -              -      countname\n"
            "  -     -      -              -      -        \n"
            "  -     4      4              4      count    \n");
  EXPECT_EQ(render_rows(columns, json::array(), Style(Colour::Off)), "  (no results)\n");
  EXPECT_EQ(render_rows(columns, json::object(), Style(Colour::Off)), "  (no results)\n");
}

TEST(RenderRows, EscapesTheCellsOfEveryRule) {
  const std::vector<Member> columns = {
      {"Name", "name"}, {"Tag", "tag", MemberRule::any}, {.label = "Keys", .text = first_member_keys}};
  // Keys and values with control characters, invalid UTF-8 and characters wider in bytes.
  const json rows = json::array({{{"name", "a\x1b[2Jb"}, {"tag", {{"\xC3\xA9", 1}}}},
                                 {{"name", "\xC3\xA9t\xC3\xA9"}, {"tag", "x\xFFy"}, {"\t", 0}}});
  EXPECT_EQ(render_rows(columns, rows, Style(Colour::Off)),
            "  Name       Tag       Keys     \n"
            "  ---------  --------  ---------\n"
            "  a\\x1b[2Jb  {\"\xC3\xA9\":1}   nametag  \n"
            "  \xC3\xA9t\xC3\xA9        x\xEF\xBF\xBDy       \\tnametag\n");
}

TEST(RenderRows, ReadFromTheTextTheSameAsFromTheValue) {
  const std::vector<Member> columns = {{"Name", "name"},
                                       {"Count", "count", MemberRule::any},
                                       {"Count as text", "count"},
                                       {"Given", "count", MemberRule::text_if_given},
                                       {"Tag", "tag", MemberRule::any},
                                       {.label = "Keys", .text = first_member_keys}};
  const std::vector<std::string> rows = {
      R"([{"name":"a","count":3},{"name":7,"count":null},"odd",{"count":"4"},[1],null,{}])",
      R"([{"name":"a\u001b[2Jb","tag":{"\u00e9":1,"a":[true,1.50,-0]}},{"name":"\u00e9t\u00e9","tag":"x\ud800y","\t":0}])",
      "[{\"name\":\"x\xFFy\",\"count\":1e2,\"tag\":\"caf\xC3\xA9\"},{\"n\\u0061me\":\"escaped name\",\"count\":false}]",
      R"([{"count":18446744073709551616,"name":"line\nfeed","tag":"tab\there"}])",
      "[]",
      " [ ] ",
  };
  for (const auto& text : rows) {
    SCOPED_TRACE(text);
    const auto answer = text_answer(text);
    ASSERT_TRUE(answer.rows());
    for (const Style& style : {k_plain, k_coloured}) {
      EXPECT_EQ(render_rows(columns, *answer.rows(), style), render_rows(columns, *api::parse_json(text), style));
    }
  }
}

TEST(RenderFields, ShowsEachLineByItsRule) {
  const std::vector<Member> fields = {{"ID", "id"},
                                      {"Name", "name", MemberRule::text_if_given},
                                      {"Slug", "slug", MemberRule::text_if_given},
                                      {"Created", "createdAt", MemberRule::text_if_given},
                                      {"Count", "count", MemberRule::any}};
  struct Case {
    std::string name;
    json value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"all strings, an empty one kept", json::parse(R"({"createdAt":"t","slug":"","name":"N","id":"p1","count":"7"})"),
       "  ID: p1\n  Name: N\n  Slug: \n  Created: t\n  Count: 7\n"},
      {"numbers, null, booleans and objects count as absent",
       json::parse(R"({"id":7,"name":null,"slug":true,"createdAt":{"a":"b"},"count":[1]})"), "  ID: -\n  Count: [1]\n"},
      {"a string dash is a string", json::parse(R"({"id":"-","name":"-","count":null})"),
       "  ID: -\n  Name: -\n  Count: -\n"},
      {"not an object", json::parse(R"(["p1"])"), "  ID: -\n  Count: -\n"},
      {"a string answer", "p1", "  ID: -\n  Count: -\n"},
      {"outside text escaped", json::parse(R"({"id":"a\u001b[31mb","name":"x\ny","count":{"k\n":1}})"),
       "  ID: a\\x1b[31mb\n  Name: x\\ny\n  Count: {\"k\\n\":1}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_fields(c.value, fields, k_plain), c.want);
  }
  EXPECT_EQ(render_fields(json::object(), {{"Name", "name", MemberRule::text_if_given}}, k_plain), "");
  // A line made from the whole object shows whatever it makes, escaped as every line is.
  EXPECT_EQ(render_fields(json::parse(R"({"a":"1","b":"2"})"),
                          {{.label = "Both", .text = [](const json& v) { return first_member_keys(v) + "\t"; }}},
                          k_plain),
            "  Both: ab\\t\n");
  EXPECT_EQ(render_fields(json::parse(R"({"id":"p1"})"), {{"ID", "id"}}, k_coloured), "  \x1b[1mID\x1b[0m: p1\n");
}

TEST(TotalCount, ReadsAnIntegerCountWithinRange) {
  struct Case {
    std::string answer;
    std::optional<std::int64_t> want;
  };
  const std::vector<Case> cases = {
      {R"({"count":3})", 3},
      {R"({"count":0})", 0},
      {R"({"count":-2})", -2},
      {R"({"count":9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
      {R"({"count":9223372036854775808})", std::nullopt},
      {R"({"count":3.0})", std::nullopt},
      {R"({"count":"3"})", std::nullopt},
      {R"({"count":null})", std::nullopt},
      {R"({"total":3})", std::nullopt},
      {R"([{"count":3}])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(total_count(json::parse(c.answer)), c.want);
    EXPECT_EQ(total_count(text_answer(c.answer)), c.want);
  }
}

TEST(ResultObjects, DeletionAndMemberRemovalPrintSorted) {
  EXPECT_EQ(render_json(deletion_result("w/1")), "{\n  \"deleted\": true,\n  \"id\": \"w/1\"\n}\n");
  EXPECT_EQ(render_json(deletion_result("")), "{\n  \"deleted\": true,\n  \"id\": \"\"\n}\n");
  EXPECT_EQ(render_json(member_removal_result("t1", "u\"2")),
            "{\n  \"deleted\": true,\n  \"teamId\": \"t1\",\n  \"userId\": \"u\\\"2\"\n}\n");
}

// Outside values in a message are escaped as one line; the program's own text is kept.
TEST(FillIn, EscapesEachValueAsOneLine) {
  EXPECT_EQ(fill_in("User {} added to team {}", {"u\n1", "t\x1b[2J"}), "User u\\n1 added to team t\\x1b[2J");
  EXPECT_EQ(fill_in("Team {} deleted", {""}), "Team  deleted");
  EXPECT_EQ(fill_in("Done\n", {}), "Done\n");
  EXPECT_EXIT((void)fill_in("{} and {}", {"x"}), ::testing::ExitedWithCode(101), "fewer values");
  EXPECT_EXIT((void)fill_in("{}", {"x", "y"}), ::testing::ExitedWithCode(101), "more values");
}

// A bare "." or ".." would be resolved away, so its dots are escaped; "" has no other form.
TEST(LinkSegment, EncodesAsRequestsDoAndEscapesDotSegments) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc-1_2.3~", "abc-1_2.3~"},
      {"a/b", "a%2Fb"},
      {"a?b#c", "a%3Fb%23c"},
      {"50%", "50%25"},
      {"a b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"./", ".%2F"},
      {"%2E", "%252E"},
  };
  for (const auto& [id, want] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(link_segment(id), want);
  }
}

TEST(ServerLink, DropsTheUserInfoAndEncodesEachId) {
  EXPECT_EQ(server_link("http://h:8/base", "/websites/{}/replays/{}", {"w 1", "r/2"}),
            "http://h:8/base/websites/w%201/replays/r%2F2");
  EXPECT_EQ(server_link("https://bob:PASSW0RD@h", "/share/{}", {"s1"}), "https://h/share/s1");
  EXPECT_EQ(server_link("http://h", "/about", {}), "http://h/about");
  EXPECT_EQ(server_link("http://h/base", "/share/{}", {".."}), "http://h/base/share/%2E%2E");
  EXPECT_EQ(server_link("http://h", "/websites/{}/replays/{}", {".", ""}), "http://h/websites/%2E/replays/");
  EXPECT_EXIT((void)server_link("http://h", "/a/{}/{}", {"x"}), ::testing::ExitedWithCode(101), "fewer ids");
  EXPECT_EXIT((void)server_link("http://h", "/a/{}", {"x", "y"}), ::testing::ExitedWithCode(101), "more ids");
}

TEST(MaskUrlPassword, MasksThePasswordWhateverItsLengthAndKeepsTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://bob:PASSW0RD@h:8/x", "http://bob:****@h:8/x"},
      {"https://bob:correct-horse-battery@h", "https://bob:****@h"},
      {"http://usr:abcdefghijkl@h", "http://usr:****@h"},
      {"http://a:b:c@d@h/", "http://****@h/"},
      {"http://:PASSW0RD@h", "http://:****@h"},
      // Without a password the user name is the credential sent.
      {"http://tokenonlyvalue@h/x", "http://****@h/x"},
      {"http://tokenonlyvalue:@h", "http://****:****@h"},
      {"http://t@h", "http://****@h"},
      {"http://@h/x", "http://@h/x"},
      {"http://h/x", "http://h/x"},
      {"http://h/x?u=a:b@c", "http://h/x?u=a:b@c"},
      {"bob:PASSW0RD@h", "****@h"},
      {"", ""},
      // Not a URL: the password's "/", "?" or "#" ended the host part early. No part of
      // the user info of a URL that does not parse is known to be a user name.
      {"http://bob:PA/SS@h:8/x", "http://****@h:8/x"},
      {"https://bob:PA?SS#@h", "https://****@h"},
      {"http://SECRETTOK@h:x@y", "http://****@y"},
      {"http://SECRETTOK@h:x@y:8/p@q", "http://****@q"},
      {"http://usr:S3CR3T\\pw@127.0.0.1:1", "http://****@127.0.0.1:1"},
      // The password as the request reads it, whatever it holds.
      {"http://usr:S3CR3T%5Cpw@h", "http://usr:****@h"},
      {"http://usr:a;b[c]d@h/x@y", "http://usr:****@h/x@y"},
      {"http://usr:p@ss@h", "http://****@h"},
      {" http://usr:abcdefghijkl@h", " http://usr:****@h"},
      {"HTTP://usr:abcdefghijkl@h", "HTTP://usr:****@h"},
  };
  for (const auto& [url, want] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(mask_url_password(url), want);
  }
}

struct PaginationCase {
  std::string name;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> total;
  std::string want;
};

TEST(RenderPagination, PrintsTheLineOrNothing) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const std::vector<PaginationCase> cases = {
      {"middle page", 2, 25, 60, "  Showing 26-50 of 60 (page 2 of 3)\n"},
      {"empty list", 1, 25, 0, "  Showing 1-0 of 0 (page 1 of 0)\n"},
      {"past the end", 5, 25, 60, "  Showing 101-60 of 60 (page 5 of 3)\n"},
      {"exact fit", 1, 25, 25, "  Showing 1-25 of 25 (page 1 of 1)\n"},
      {"page absent", std::nullopt, 25, 60, ""},
      {"size absent", 1, std::nullopt, 60, ""},
      {"total absent", 1, 25, std::nullopt, ""},
      {"page size zero", 1, 0, 60, ""},
      {"page size negative", 1, -5, 60, ""},
      {"page zero", 0, 25, 60, ""},
      {"page negative", -1, 25, 60, ""},
      {"page times size overflows", max, 2, 60, ""},
      {"last item overflows while the first fits", 2, max / 2 + 1, 60, ""},
      {"total plus size overflows", 1, 25, max, ""},
      {"largest that fits", 1, 1, max - 1, fmt::format("  Showing 1-1 of {} (page 1 of {})\n", max - 1, max - 1)},
      {"negative total is passed through", 1, 25, -5, "  Showing 1--5 of -5 (page 1 of 0)\n"},
      {"most negative total", 1, 25, min,
       fmt::format("  Showing 1-{} of {} (page 1 of {})\n", min, min, (min + 24) / 25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_pagination(c.page, c.size, c.total, k_plain), c.want);
  }
  EXPECT_EQ(render_pagination(1, 10, 3, k_coloured), "  \x1b[2mShowing\x1b[0m 1-3 of 3 (page 1 of 1)\n");
}

TEST(MaskSecret, KeepsFourCharactersEachSideOfLongSecrets) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "****"},
      {"abcdefgh", "****"},
      {"abcdefghi", "abcd...fghi"},
      {"tok_0123456789", "tok_...6789"},
      // Ten two-byte letters: whole characters on each side, never half of one.
      {"\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xA9",
       "\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3...\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xA9"},
      {"\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7", "****"},  // 8 characters, 16 bytes
      {"\xFF"
       "abcdefgh",
       "\xEF\xBF\xBD"
       "abc...efgh"},
  };
  for (const auto& [secret, want] : cases) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(mask_secret(secret), want);
  }
}

TEST(SanitizeForTerminal, EscapesControlsAndReplacesBadBytes) {
  struct Case {
    std::string name;
    std::string text;
    Keep keep;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain text unchanged", "Blog \xE2\x80\x94 caf\xC3\xA9", Keep::Nothing, "Blog \xE2\x80\x94 caf\xC3\xA9"},
      {"escape sequence", "a\x1b[31mb", Keep::LineFeedsAndTabs, "a\\x1b[31mb"},
      {"line feed and tab kept", "a\nb\tc", Keep::LineFeedsAndTabs, "a\nb\tc"},
      {"line feed and tab escaped", "a\nb\tc", Keep::Nothing, "a\\nb\\tc"},
      {"carriage return always escaped", "a\rb", Keep::LineFeedsAndTabs, "a\\rb"},
      {"NUL, bell, DEL", std::string("\0\x07\x7f", 3), Keep::LineFeedsAndTabs, "\\x00\\x07\\x7f"},
      {"C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", Keep::Nothing, "\\u{80}\\u{9b}\\u{9f}\xC2\xA0"},
      {"lone continuation byte", "a\x80z", Keep::Nothing, "a\xEF\xBF\xBDz"},
      {"truncated sequence is one replacement", "a\xE2\x80", Keep::Nothing, "a\xEF\xBF\xBD"},
      {"overlong form", "\xC0\xAF", Keep::Nothing, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", Keep::Nothing, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"four-byte character kept", "\xF0\x9F\x98\x80", Keep::Nothing, "\xF0\x9F\x98\x80"},
      {"bidi embeddings and overrides, keeping layout",
       "a\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
       "b",
       Keep::LineFeedsAndTabs, "a\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{202e}b"},
      {"bidi isolates, one line", "\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9", Keep::Nothing,
       "\\u{2066}x\\u{2067}y\\u{2068}z\\u{2069}"},
      {"an override that would show a name reversed",
       "invoice\xE2\x80\xAE"
       "fdp.exe",
       Keep::Nothing, "invoice\\u{202e}fdp.exe"},
      {"neighbours of the bidi controls kept", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8F",
       Keep::Nothing, "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = sanitize_for_terminal(c.text, c.keep);
    EXPECT_EQ(once, c.want);
    EXPECT_EQ(sanitize_for_terminal(once, c.keep), once);
  }
}

// The terminal escaping and the JSON writers take their controls past ASCII from one list:
// over every scalar value past ASCII, each escapes exactly those, the JSON writer's block
// scan included (the character stands in a text longer than its blocks).
TEST(SanitizeForTerminal, EscapesTheControlsPastAsciiThatJsonOutputEscapes) {
  const std::string before(70, 'a');
  const std::string after(70, 'b');
  std::size_t wrong = 0;
  std::string first_wrong;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string character;
    append_utf8(character, cp);
    const bool control = is_terminal_control_past_ascii(cp);
    std::string text = before + character + after;
    const std::size_t cut_off = api::escape_controls(text);
    const std::string shown = sanitize_for_terminal(character, Keep::Nothing);
    const std::string want_json = control ? fmt::format("\\u{:04x}", static_cast<unsigned>(cp)) : character;
    const std::string want_shown = control ? fmt::format("\\u{{{:x}}}", static_cast<unsigned>(cp)) : character;
    if (cut_off == 0 && text == before + want_json + after && shown == want_shown) continue;
    if (++wrong <= 5) {
      first_wrong += fmt::format("U+{:04X}: JSON {} (cut off {}), terminal {}\n", static_cast<unsigned>(cp),
                                 text.substr(before.size()), cut_off, shown);
    }
  }
  EXPECT_EQ(wrong, 0u) << first_wrong;
}

class OutputTest : public ::testing::Test {
 protected:
  Output make(Colour colour) { return Output(m_out, m_err, Style(colour)); }

  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(OutputTest, ColourOffWritesNoEscapeSequences) {
  Output out = make(Colour::Off);
  out.print_heading("Summary");
  out.print_field("Name", "Blog");
  out.print_success("Link l1 deleted");
  out.print_error("API error (500): boom");
  out.print_pagination(2, 25, 60);
  EXPECT_EQ(m_err.str(),
            "Summary\n  Name: Blog\nLink l1 deleted\nAPI error (500): boom\n  Showing 26-50 of 60 (page 2 of 3)\n");
  EXPECT_EQ(m_out.str(), "");
}

TEST_F(OutputTest, ColourOnWritesExactStyleBytes) {
  Output out = make(Colour::On);
  out.print_heading("Summary");
  out.print_field("Name", "");
  out.print_success("Saved");
  out.print_error("Not authenticated.\n\nFor agents");
  EXPECT_EQ(m_err.str(),
            "\x1b[1;4mSummary\x1b[0m\n"
            "  \x1b[1mName\x1b[0m: \n"
            "\x1b[32mSaved\x1b[0m\n"
            "\x1b[31mNot authenticated.\n\nFor agents\x1b[0m\n");
}

TEST_F(OutputTest, MessagesEscapeOutsideTextButKeepLineBreaks) {
  Output out = make(Colour::Off);
  out.print_error("API error (500): \x1b]0;pwned\x07 line1\nline2\xC2\x9B");
  out.print_success("Link \x1b[2Jx deleted");
  EXPECT_EQ(m_err.str(), "API error (500): \\x1b]0;pwned\\x07 line1\nline2\\u{9b}\nLink \\x1b[2Jx deleted\n");
}

// A value put into a message is escaped as one line; the message's own line feeds and tabs
// are kept, and a warning is never coloured.
TEST_F(OutputTest, MessagesEscapeTheirValuesAsOneLine) {
  for (const Colour colour : {Colour::Off, Colour::On}) {
    SCOPED_TRACE(colour == Colour::On ? "colour" : "plain");
    m_err.str("");
    Output out = make(colour);
    out.print_error("Failed:\n\t{} ({})", {"a\nb", "\x1b[2J"});
    out.print_success("Set {} = {}", {"k", "v\tw"});
    out.print_warning("member '{}'\nnot sent", {"x\xE2\x80\xAE"});
    const Style style(colour);
    EXPECT_EQ(m_err.str(), style.red("Failed:\n\ta\\nb (\\x1b[2J)") + "\n" + style.green("Set k = v\\tw") +
                               "\nwarning: member 'x\\u{202e}'\nnot sent\n");
  }
}

TEST_F(OutputTest, JsonGoesToStandardOutputPrettyAndSorted) {
  Output out = make(Colour::On);
  out.print_json({{"b", json::array()}, {"a", {{"z", nullptr}}}, {"c", json::object()}, {"e", "\x1b"}});
  out.print_json_text("{\n  \"id\": \"w1\"\n}");
  EXPECT_EQ(m_out.str(),
            "{\n  \"a\": {\n    \"z\": null\n  },\n  \"b\": [],\n  \"c\": {},\n  \"e\": \"\\u001b\"\n}\n"
            "{\n  \"id\": \"w1\"\n}\n");
  EXPECT_EQ(m_err.str(), "");
}

TEST_F(OutputTest, JsonWithInvalidUtf8StillWritesOneValidDocument) {
  Output out = make(Colour::Off);
  out.print_json({{"name",
                   "a\xFF"
                   "b"}});
  EXPECT_EQ(m_out.str(),
            "{\n  \"name\": \"a\xEF\xBF\xBD"
            "b\"\n}\n");
  EXPECT_TRUE(json::accept(m_out.str()));
}

// Every JSON text printed escapes the controls a terminal acts on: as a value (whole or
// through the streamed writer), compact in a cell, and as an answer kept as its text.
TEST_F(OutputTest, JsonEscapesTheControlsATerminalActsOnInEveryWriter) {
  struct Case {
    std::string name;
    std::string answer;
    std::string want_pretty;
    std::string want_compact;
  };
  const std::vector<Case> cases = {
      {"next line and an override in a string",
       "{\"n\":\"a\xC2\x85"
       "b\xE2\x80\xAE"
       "c\"}",
       "{\n  \"n\": \"a\\u0085b\\u202ec\"\n}\n", "{\"n\":\"a\\u0085b\\u202ec\"}"},
      {"an isolate in a name and a nested string", "{\"k\xE2\x81\xA6\":[{\"x\":\"\xE2\x81\xA9\"}]}",
       "{\n  \"k\\u2066\": [\n    {\n      \"x\": \"\\u2069\"\n    }\n  ]\n}\n",
       "{\"k\\u2066\":[{\"x\":\"\\u2069\"}]}"},
      {"their neighbours stay as they are", "[\"\xC2\xA0\xE2\x80\xAF\xE2\x81\xAA\x7F\"]",
       "[\n  \"\xC2\xA0\xE2\x80\xAF\xE2\x81\xAA\x7F\"\n]\n", "[\"\xC2\xA0\xE2\x80\xAF\xE2\x81\xAA\x7F\"]"},
  };
  Output out = make(Colour::Off);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json value = json::parse(c.answer);
    EXPECT_EQ(render_json(value), c.want_pretty);
    EXPECT_EQ(compact_json(value), c.want_compact);
    m_out.str("");
    out.print_json(value);
    EXPECT_EQ(m_out.str(), c.want_pretty);
    m_out.str("");
    out.print_json(text_answer(c.answer));
    EXPECT_EQ(m_out.str(), c.want_pretty);
  }
}

TEST_F(OutputTest, LargeJsonIsWrittenWholeAsRendered) {
  // Many times the size of the writer's buffer, with text that needs escaping or replacing.
  json rows = json::array();
  for (int i = 0; i < 5000; ++i) {
    rows.push_back(
        {{"id", i}, {"name", "Site \xC3\xA9 " + std::to_string(i)}, {"note", "q\"\n\xFF"}, {"share", nullptr}});
  }
  const json answer = {{"data", rows}, {"count", 5000}};
  Output out = make(Colour::Off);
  out.print_json(answer);
  EXPECT_GT(m_out.str().size(), 500'000u);
  EXPECT_EQ(m_out.str(), render_json(answer));
}

TEST_F(OutputTest, AnswerKeptAsTextPrintsAsItsValue) {
  // Many times the size of the writer's pieces, with text that needs escaping or replacing.
  std::string text = R"({"data":[)";
  for (int i = 0; i < 5000; ++i) {
    if (i > 0) text += ",";
    text += R"({"name":"Site \u00e9 )" + std::to_string(i) + "\xFF\",\"id\":" + std::to_string(i) +
            R"(,"note":"q\"\n","share":null,"w":1E1})";
  }
  text += R"(],"count":5000})";
  const auto answer = text_answer(text);

  Output out = make(Colour::Off);
  out.print_json(answer);
  EXPECT_EQ(m_out.str(), render_json(*api::parse_json(text)));
  EXPECT_EQ(m_err.str(), "");

  m_out.str("");
  const std::vector<Member> columns = {{"ID", "id", MemberRule::any}, {"Name", "name"}, {"Share", "share"}};
  out.print_list("Sites", columns, answer);
  EXPECT_GT(m_err.str().size(), 100'000u);
  EXPECT_EQ(m_err.str(),
            render_heading("Sites", k_plain) + render_rows(columns, (*api::parse_json(text))["data"], k_plain));
  EXPECT_EQ(m_out.str(), "");
}

TEST_F(OutputTest, ListWithoutRowsPrintsTheWholeAnswer) {
  Output out = make(Colour::Off);
  out.print_list("Sites", {{"ID", "id"}}, text_answer(R"({"data":{"id":"x"},"b":[]})"));
  EXPECT_EQ(m_err.str(), "Sites\n");
  EXPECT_EQ(m_out.str(), "{\n  \"b\": [],\n  \"data\": {\n    \"id\": \"x\"\n  }\n}\n");
}

// Where the rows lie, what shows without them, and the pagination line under a page.
TEST_F(OutputTest, ListFormsChooseTheRowsAndWhatShowsWithoutThem) {
  const std::string object = R"({"data":[{"id":"a"}],"count":30,"k":"v"})";
  const std::string bare = R"([{"id":"b"}])";
  const std::string table_a = "L\n  ID\n  --\n  a \n";
  const std::string table_b = "L\n  ID\n  --\n  b \n";
  struct Case {
    std::string name;
    std::string answer;
    ListForm form;
    std::string want_err;
    std::string want_out;
  };
  const std::vector<Case> cases = {
      {"any: a data array", object, {}, table_a, ""},
      {"any: a bare array", bare, {}, table_b, ""},
      {"data: a bare array shows whole", bare, {.rows = ListRows::data}, "L\n", render_json(json::parse(bare))},
      {"array: a data array shows whole", object, {.rows = ListRows::array}, "L\n", render_json(json::parse(object))},
      {"array: a bare array", bare, {.rows = ListRows::array}, table_b, ""},
      {"no rows as fields", R"({"k":"v","n":null})", {.otherwise = NoRows::fields}, "L\n  k: v\n", ""},
      {"no rows as fields, a bare array is none",
       bare,
       {.rows = ListRows::data, .otherwise = NoRows::fields},
       "L\n",
       ""},
      {"a page", object, {.page = 2, .page_size = 10}, table_a + "  Showing 11-20 of 30 (page 2 of 3)\n", ""},
      {"a page without count", R"({"data":[]})", {.page = 1, .page_size = 10}, "L\n  (no results)\n", ""},
      {"no pagination line without rows",
       R"({"count":3})",
       {.page = 1, .page_size = 10},
       "L\n",
       "{\n  \"count\": 3\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_out.str("");
    m_err.str("");
    Output out = make(Colour::Off);
    out.print_list("L", {{"ID", "id"}}, text_answer(c.answer), c.form);
    EXPECT_EQ(m_err.str(), c.want_err);
    EXPECT_EQ(m_out.str(), c.want_out);
  }
}

// A list of blocks finds its rows where a table list would: the same answers hold rows,
// and the rest are empty lists.
TEST_F(OutputTest, BlockListsFindTheRowsWhereTableListsDo) {
  const std::string rows = R"([{"id":"a"},7])";
  struct Case {
    std::string answer;
    ListRows where;
    bool found;
  };
  const std::vector<Case> cases = {
      {R"({"data":)" + rows + "}", ListRows::any, true},
      {rows, ListRows::any, true},
      {R"({"data":)" + rows + "}", ListRows::data, true},
      {rows, ListRows::data, false},
      {R"({"data":)" + rows + "}", ListRows::array, false},
      {rows, ListRows::array, true},
      {R"({"data":{"id":"a"}})", ListRows::any, false},
      {R"({"data":null})", ListRows::any, false},
      {R"({"rows":[]})", ListRows::any, false},
      {"null", ListRows::any, false},
      {R"("x")", ListRows::array, false},
      {"3", ListRows::data, false},
  };
  const RowLink link{.label = "At", .name = "at", .key = "id", .make = [](std::string_view id) {
                       return std::string("/").append(id);
                     }};
  const BlockList list{.heading = "L", .none = "(none)", .fields = {{"ID", "id"}, link.field()}, .link = link};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer + " " + std::to_string(static_cast<int>(c.where)));
    m_out.str("");
    m_err.str("");
    Output(m_out, m_err, k_plain).print_list("L", {{"ID", "id"}}, text_answer(c.answer), {.rows = c.where});
    EXPECT_EQ(m_out.str().empty(), c.found) << "a table list shows an answer without rows whole";

    BlockList placed = list;
    placed.rows = c.where;
    m_out.str("");
    Output(m_out, m_err, k_plain, OutputMode::Json).print_blocks(json::parse(c.answer), placed);
    EXPECT_EQ(m_out.str(), c.found ? "[\n  {\n    \"at\": \"/a\",\n    \"id\": \"a\"\n  },\n  7\n]\n" : "[]\n");
    m_err.str("");
    Output(m_out, m_err, k_plain).print_blocks(json::parse(c.answer), placed);
    EXPECT_EQ(m_err.str(), c.found ? "L\n\n  ID: a\n  At: /a\n\n  ID: -\n  At: /-\n" : "L\n  (none)\n");
  }
}

TEST(PrintTables, EveryTableIsWrittenInPiecesWithTheRenderedBytes) {
  // A wide first cell pads every one of 300 rows: 6 MB, which reaches the stream in pieces.
  const std::string wide(20'000, 'w');
  std::vector<TableRow> rows = {{wide,
                                 "\x1b"
                                 "1"}};
  json values = json::array({{{"a", wide},
                              {"b",
                               "\x1b"
                               "1"}}});
  std::string text = R"({"data":[{"a":")" + wide + R"(","b":"\u001b1"})";
  for (int i = 1; i < 300; ++i) {
    // Built by appending: g++ 12 warns falsely on "r" + std::to_string(i).
    std::string name = "r";
    name += std::to_string(i);
    rows.push_back({name, std::to_string(i)});
    values.push_back({{"a", name}, {"b", i}});
    text += R"(,{"a":")" + name + R"(","b":)" + std::to_string(i) + "}";
  }
  text += "]}";
  const auto answer = text_answer(text);
  ASSERT_TRUE(answer.rows());
  const std::vector<Member> columns = {{"a", "a"}, {"b", "b", MemberRule::any}};

  struct Case {
    std::string name;
    Colour colour;
    std::function<void(Output&)> print;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"print_table", Colour::Off,
       [&](Output& out) {
         out.print_table({"a", "b"}, rows);
       },
       render_table({"a", "b"}, rows, k_plain)},
      {"print_table in colour", Colour::On,
       [&](Output& out) {
         out.print_table({"a", "b"}, rows);
       },
       render_table({"a", "b"}, rows, k_coloured)},
      {"print_rows of a value", Colour::Off, [&](Output& out) { out.print_rows(columns, values); },
       render_rows(columns, values, k_plain)},
      {"print_rows of a text", Colour::Off, [&](Output& out) { out.print_rows(columns, *answer.rows()); },
       render_rows(columns, values, k_plain)},
      {"print_value", Colour::Off, [&](Output& out) { out.print_value(values); }, render_value(values, k_plain)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out_stream;
    test::CountingStream err(std::numeric_limits<std::size_t>::max());
    Output out(out_stream, err, Style(c.colour));
    c.print(out);
    EXPECT_GT(c.want.size(), 6'000'000u);
    // Compared whole, not printed whole: a failure would list megabytes.
    EXPECT_TRUE(err.head() == c.want) << err.head().size() << " bytes written, " << c.want.size() << " rendered";
    EXPECT_LE(err.largest_write(), 128u * 1024);
    EXPECT_EQ(out_stream.str(), "");
  }
}

TEST_F(OutputTest, TableAndValueGoToStandardError) {
  Output out = make(Colour::Off);
  out.print_table({"A"}, {});
  out.print_value(json::array({1}));
  out.print_value({{"k", "v"}});
  EXPECT_EQ(m_err.str(), "  (no results)\n  1\n  k: v\n");
  EXPECT_EQ(m_out.str(), "");
}

struct ColourCase {
  std::string name;
  ColourInputs inputs;
  Colour want;
};

ColourInputs terminal() {
  ColourInputs inputs;
  inputs.stdout_is_terminal = true;
  return inputs;
}

template <class F>
ColourInputs terminal_with(F change) {
  ColourInputs inputs = terminal();
  change(inputs);
  return inputs;
}

TEST(DecideColour, FollowsTheOverridesThenTheStylingRules) {
  const std::string not_utf8 = "\xFF";
  const std::vector<ColourCase> cases = {
      {"terminal, nothing set", terminal(), Colour::On},
      {"not a terminal", ColourInputs{}, Colour::Off},
      {"--no-color", terminal_with([](auto& i) { i.no_color_flag = true; }), Colour::Off},
      {"--no-color beats CLICOLOR_FORCE", terminal_with([](auto& i) {
         i.no_color_flag = true;
         i.clicolor_force = "1";
       }),
       Colour::Off},
      {"NO_COLOR non-empty", terminal_with([](auto& i) { i.no_color = "1"; }), Colour::Off},
      {"NO_COLOR non-empty beats CLICOLOR_FORCE", terminal_with([](auto& i) {
         i.no_color = "1";
         i.clicolor_force = "1";
       }),
       Colour::Off},
      {"NO_COLOR empty still means no colour", terminal_with([](auto& i) { i.no_color = ""; }), Colour::Off},
      {"NO_COLOR empty with CLICOLOR_FORCE", terminal_with([](auto& i) {
         i.no_color = "";
         i.clicolor_force = "yes";
       }),
       Colour::On},
      {"NO_COLOR empty with CLICOLOR_FORCE=0", terminal_with([](auto& i) {
         i.no_color = "";
         i.clicolor_force = "0";
       }),
       Colour::Off},
      {"NO_COLOR not UTF-8 counts as unset", terminal_with([&](auto& i) { i.no_color = not_utf8; }), Colour::On},
      {"TERM dumb", terminal_with([](auto& i) { i.term = "dumb"; }), Colour::Off},
      {"TERM dumb beats CLICOLOR_FORCE", terminal_with([](auto& i) {
         i.term = "dumb";
         i.clicolor_force = "1";
       }),
       Colour::Off},
      {"TERM DUMB decides nothing", terminal_with([](auto& i) { i.term = "DUMB"; }), Colour::On},
      {"CLICOLOR_FORCE can't colour a pipe",
       [] {
         ColourInputs i;
         i.clicolor_force = "1";
         return i;
       }(),
       Colour::Off},
      {"CLICOLOR=0", terminal_with([](auto& i) { i.clicolor = "0"; }), Colour::Off},
      {"CLICOLOR=1", terminal_with([](auto& i) { i.clicolor = "1"; }), Colour::On},
      {"CLICOLOR=0 with CLICOLOR_FORCE", terminal_with([](auto& i) {
         i.clicolor = "0";
         i.clicolor_force = "1";
       }),
       Colour::On},
      {"CLICOLOR_FORCE not UTF-8 counts as unset", terminal_with([&](auto& i) {
         i.no_color = "";
         i.clicolor_force = not_utf8;
       }),
       Colour::Off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_colour(c.inputs), c.want);
  }
}

TEST(ProcessColour, SwitchControlsTheProcessStyle) {
  const Colour before = process_colour();
  set_process_colour(Colour::On);
  EXPECT_EQ(process_style().red("x"), "\x1b[31mx\x1b[0m");
  set_process_colour(Colour::Off);
  EXPECT_EQ(process_style().red("x"), "x");
  set_process_colour(before);
}

}  // namespace
}  // namespace vaxtel::cli
