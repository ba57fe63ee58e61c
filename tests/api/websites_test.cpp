// Website and export records: reading every form, the reader's messages, the pretty
// output, the export answer read in place, and the request bodies.

#include "api/websites.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

TEST(WebsiteTest, ReadsObjectAndArrayFormsAndPrintsAllMembers) {
  struct Case {
    std::string name;
    std::string input;
    std::string pretty;
  };
  const std::string minimal_pretty = R"({
  "id": "w1",
  "name": "Blog",
  "domain": null,
  "shareId": null,
  "userId": null,
  "teamId": null,
  "createdAt": null,
  "updatedAt": null,
  "deletedAt": null,
  "resetAt": null
})";
  const std::string full_pretty = R"({
  "id": "w1",
  "name": "Blog",
  "domain": "blog.example",
  "shareId": null,
  "userId": "u1",
  "teamId": null,
  "createdAt": "2024-01-01T00:00:00Z",
  "updatedAt": "2024-02-01T00:00:00Z",
  "deletedAt": null,
  "resetAt": "2024-03-01T00:00:00Z"
})";
  const std::vector<Case> cases = {
      {"id and name only", R"({"id":"w1","name":"Blog"})", minimal_pretty},
      {"null members are absent", R"({"name":"Blog","domain":null,"resetAt":null,"id":"w1"})", minimal_pretty},
      {"unknown and differently cased members skipped",
       R"({"ID":"x","id":"w1","Name":"y","name":"Blog","stats":{"a":[1,{"b":null}]},"teams":[]})", minimal_pretty},
      {"all members, any order",
       R"({"resetAt":"2024-03-01T00:00:00Z","updatedAt":"2024-02-01T00:00:00Z","createdAt":"2024-01-01T00:00:00Z",)"
       R"("userId":"u1","domain":"blog.example","name":"Blog","id":"w1","shareId":null})",
       full_pretty},
      {"array of ten",
       R"(["w1","Blog","blog.example",null,"u1",null,"2024-01-01T00:00:00Z","2024-02-01T00:00:00Z",null,"2024-03-01T00:00:00Z"])",
       full_pretty},
      {"white space and lines around", "\n  {\n    \"id\" : \"w1\" ,\n    \"name\" : \"Blog\"\n  }\n\n",
       minimal_pretty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto website = decode<Website>(c.input);
    ASSERT_TRUE(website) << website.error().to_string();
    EXPECT_EQ(record_to_pretty(*website), c.pretty);
  }
}

TEST(WebsiteTest, EscapesTextsWhenPrinting) {
  Website website;
  website.id = "w\"1";
  website.name = "Tab\there \\ \x01";
  website.domain = "caf\xC3\xA9";
  EXPECT_EQ(record_to_pretty(website), R"({
  "id": "w\"1",
  "name": "Tab\there \\ \u0001",
  "domain": "café",
  "shareId": null,
  "userId": null,
  "teamId": null,
  "createdAt": null,
  "updatedAt": null,
  "deletedAt": null,
  "resetAt": null
})");
}

TEST(WebsiteTest, ReportsFaultsWithTheReadersMessages) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  const std::string eleven = R"(["w1","B",null,null,null,null,null,null,null,null,null])";
  const std::vector<Case> cases = {
      {"empty body", decode_error<Website>(""), "EOF while parsing a value at line 1 column 0"},
      {"empty object names id", decode_error<Website>("{}"), "missing field `id` at line 1 column 2"},
      {"name only names id", decode_error<Website>(R"({"name":"Blog"})"), "missing field `id` at line 1 column 15"},
      {"id only names name", decode_error<Website>(R"({"id":"w1"})"), "missing field `name` at line 1 column 11"},
      {"case differs", decode_error<Website>(R"({"ID":"w1","Name":"x","id":"w1"})"),
       "missing field `name` at line 1 column 32"},
      {"domain twice, both null", decode_error<Website>(R"({"id":"w1","name":"B","domain":null,"domain":null})"),
       "duplicate field `domain` at line 1 column 44"},
      {"domain a number", decode_error<Website>(R"({"id":"w1","name":"B","domain":5})"),
       "invalid type: integer `5`, expected a string at line 1 column 32"},
      {"name an array", decode_error<Website>(R"({"id":"w1","name":["B"]})"),
       "invalid type: sequence, expected a string at line 1 column 18"},
      {"short array", decode_error<Website>(R"(["w1","B"])"),
       "invalid length 2, expected struct Website with 10 elements at line 1 column 10"},
      {"empty array", decode_error<Website>("[]"),
       "invalid length 0, expected struct Website with 10 elements at line 1 column 2"},
      {"long array", decode_error<Website>(eleven),
       "invalid length 11, expected struct Website with 10 elements at line 1 column " + std::to_string(eleven.size())},
      {"a string", decode_error<Website>(R"("w1")"),
       "invalid type: string \"w1\", expected struct Website at line 1 column 4"},
      {"null", decode_error<Website>("null"), "invalid type: null, expected struct Website at line 1 column 4"},
      {"a number", decode_error<Website>("5"), "invalid type: integer `5`, expected struct Website at line 1 column 1"},
      {"trailing value", decode_error<Website>(R"({"id":"w1","name":"B"} {})"),
       "trailing characters at line 1 column 24"},
      {"trailing comma", decode_error<Website>(R"({"id":"w1","name":"B",})"), "trailing comma at line 1 column 23"},
      {"first fault in document order wins", decode_error<Website>(R"({"domain":1,"domain":2})"),
       "invalid type: integer `1`, expected a string at line 1 column 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

TEST(ExportResponseTest, ReadsTheArchiveText) {
  auto object = decode<ExportResponse>(R"({"zip":"UEsDBA==","size":4})");
  ASSERT_TRUE(object) << object.error().to_string();
  EXPECT_EQ(object->zip, "UEsDBA==");
  auto array = decode<ExportResponse>(R"(["UEsDBA=="])");
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(array->zip, "UEsDBA==");

  EXPECT_EQ(decode_error<ExportResponse>("[]"),
            "invalid length 0, expected struct ExportResponse with 1 element at line 1 column 2");
  EXPECT_EQ(decode_error<ExportResponse>("{}"), "missing field `zip` at line 1 column 2");
  EXPECT_EQ(decode_error<ExportResponse>(R"({"zip":null})"),
            "invalid type: null, expected a string at line 1 column 11");
}

// The export answer read from the body it takes over: the same results and messages as
// decoding, with the archive text left in the body's own buffer.
TEST(ExportResponseTest, FromBodyKeepsTheTextWhereItLies) {
  std::string body = R"({"size":4,"zip":")" + std::string(4000, 'Q') + R"(","more":[1]})";
  const char* const buffer = body.data();
  auto answer = ExportResponse::from_body(std::move(body));
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(answer->zip, std::string(4000, 'Q'));
  EXPECT_EQ(answer->zip.data(), buffer) << "the body's buffer, not a copy";

  struct Case {
    std::string name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"escapes decoded", R"({"zip":"UEsD\/BA\u003d\u003d"})"},
      {"array form", R"([ "UEsDBA==" ] )"},
      {"white space around", " \n{\"zip\" : \"UEsDBA==\"}\n"},
      {"empty text", R"({"zip":""})"},
      {"missing", R"({"size":1})"},
      {"twice", R"({"zip":"","zip":""})"},
      {"null", R"({"zip":null})"},
      {"empty array", "[]"},
      {"empty body", ""},
      {"trailing text", R"({"zip":""} x)"},
      {"cut", R"({"zip":"UEs)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode<ExportResponse>(c.body);
    auto taken = ExportResponse::from_body(c.body);
    ASSERT_EQ(bool(taken), bool(decoded));
    if (decoded) {
      EXPECT_EQ(taken->zip, decoded->zip);
    } else {
      EXPECT_EQ(taken.error().to_string(), decoded.error().to_string());
    }
  }
  EXPECT_EQ(ExportResponse::from_body(R"({"zip":"UEsD\/BA\u003d\u003d"})")->zip, "UEsD/BA==");
}

TEST(WebsiteRequestTest, BodiesCarryTheGivenMembersInOrder) {
  EXPECT_EQ(json_text(CreateWebsiteRequest{"My Site", "example.com", std::nullopt, std::nullopt}),
            R"({"name":"My Site","domain":"example.com"})");
  EXPECT_EQ(json_text(CreateWebsiteRequest{"N", "d", "", "t1"}),
            R"({"name":"N","domain":"d","shareId":"","teamId":"t1"})");
  EXPECT_EQ(json_text(UpdateWebsiteRequest{}), "{}");
  EXPECT_EQ(json_text(UpdateWebsiteRequest{std::nullopt, "d\"", std::nullopt}), R"({"domain":"d\""})");
  EXPECT_EQ(json_text(TransferWebsiteRequest{}), "{}");
  EXPECT_EQ(json_text(TransferWebsiteRequest{"u1", "t1"}), R"({"userId":"u1","teamId":"t1"})");
}

}  // namespace
}  // namespace vaxtel::api
