// Login records: reading the login answer, the login body and the pretty output.

#include "api/auth.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/decode_helpers.hpp"

namespace vaxtel::api {
namespace {

using testing::decode_error;

TEST(LoginResponseTest, ReadsObjectAndArrayForms) {
  struct Case {
    std::string name;
    std::string input;
    std::string pretty;
  };
  const std::string full = R"({
  "token": "t0k",
  "user": {
    "id": "u1",
    "username": "bob",
    "role": "admin",
    "createdAt": "2024-01-01",
    "isAdmin": true
  }
})";
  const std::string minimal = R"({
  "token": "t0k",
  "user": {
    "id": "u1",
    "username": "bob",
    "role": "user",
    "createdAt": null,
    "isAdmin": false
  }
})";
  const std::vector<Case> cases = {
      {"all members with extras",
       R"({"user":{"isAdmin":true,"createdAt":"2024-01-01","role":"admin","username":"bob","id":"u1","teams":[{}]},)"
       R"("token":"t0k","expires":1})",
       full},
      {"optional members absent or null",
       R"({"token":"t0k","user":{"id":"u1","username":"bob","role":"user","isAdmin":false,"createdAt":null}})",
       minimal},
      {"array forms", R"(["t0k",["u1","bob","user",null,false]])", minimal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto login = decode<LoginResponse>(c.input);
    ASSERT_TRUE(login) << login.error().to_string();
    EXPECT_EQ(record_to_pretty(*login), c.pretty);
  }
}

TEST(LoginResponseTest, WritesAbsentUserMembersAsNull) {
  auto login = decode<LoginResponse>(R"({"token":"t","user":{"id":"u","username":"b","role":"r"}})");
  ASSERT_TRUE(login) << login.error().to_string();
  EXPECT_FALSE(login->user.created_at);
  EXPECT_FALSE(login->user.is_admin);
  EXPECT_EQ(record_to_pretty(*login), R"({
  "token": "t",
  "user": {
    "id": "u",
    "username": "b",
    "role": "r",
    "createdAt": null,
    "isAdmin": null
  }
})");
}

TEST(LoginResponseTest, ReportsFaultsWithTheReadersMessages) {
  struct Case {
    std::string name;
    std::string got;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty object names token", decode_error<LoginResponse>("{}"), "missing field `token` at line 1 column 2"},
      {"token alone names user", decode_error<LoginResponse>(R"({"token":"t"})"),
       "missing field `user` at line 1 column 13"},
      {"token twice", decode_error<LoginResponse>(R"({"token":"t","token":"u","user":{}})"),
       "duplicate field `token` at line 1 column 20"},
      {"token null", decode_error<LoginResponse>(R"({"token":null})"),
       "invalid type: null, expected a string at line 1 column 13"},
      {"user a number", decode_error<LoginResponse>(R"({"token":"t","user":5})"),
       "invalid type: integer `5`, expected struct User at line 1 column 21"},
      {"user empty names id", decode_error<LoginResponse>(R"({"token":"t","user":{}})"),
       "missing field `id` at line 1 column 22"},
      {"isAdmin a string",
       decode_error<LoginResponse>(R"({"token":"t","user":{"id":"u","username":"b","role":"r","isAdmin":"yes"}})"),
       "invalid type: string \"yes\", expected a boolean at line 1 column 71"},
      {"user short array", decode_error<LoginResponse>(R"({"token":"t","user":["u","b"]})"),
       "invalid length 2, expected struct User with 5 elements at line 1 column 29"},
      {"response short array", decode_error<LoginResponse>(R"(["t"])"),
       "invalid length 1, expected struct LoginResponse with 2 elements at line 1 column 5"},
      {"missing member on a later line",
       decode_error<LoginResponse>("{\n  \"token\": \"t\",\n  \"user\": {\n    \"id\": \"u\"\n  }\n}"),
       "missing field `username` at line 5 column 3"},
      {"a plain-text body", decode_error<LoginResponse>("Bad Gateway"), "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.error);
  }
}

TEST(LoginRequestTest, WritesCompactBodyWithEscapes) {
  EXPECT_EQ(json_text(LoginRequest{"bob", "s3cret"}), R"({"username":"bob","password":"s3cret"})");
  EXPECT_EQ(json_text(LoginRequest{"", ""}), R"({"username":"","password":""})");
  EXPECT_EQ(json_text(LoginRequest{"a\"b", "c\\d\n\x01\xC3\xA9"}),
            "{\"username\":\"a\\\"b\",\"password\":\"c\\\\d\\n\\u0001\xC3\xA9\"}");
}

}  // namespace
}  // namespace vaxtel::api
