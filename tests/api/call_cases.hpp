#pragma once
// A table of calls that answer with an untyped value, each with the exact request it must
// send: method, target with its raw query, and body.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/client.hpp"
#include "tests/support/fake_server.hpp"

namespace vaxtel::api::testing {

struct CallCase {
  std::string name;
  std::function<Call<nlohmann::json>()> call;
  std::string method;
  std::string target;  // path and exact query ("?" alone for none)
  std::string body;    // exactly as sent; empty for none
};

// Sends each case's call with `client` to `server`, which answers only the exact request
// (with the credential header `header`: `value`, and a POST's body as "application/json")
// with `reply`; each call must succeed and decode `reply`.
inline void expect_calls(test::FakeServer& server, const ApiClient& client, const std::string& header,
                         const std::string& value, const std::vector<CallCase>& cases, const std::string& reply) {
  for (const auto& c : cases) {
    auto& route = server.on(c.method, c.target).with_header(header, value);
    if (c.method == "POST") route.with_header("Content-Type", "application/json").with_body(c.body);
    route.reply(200, reply);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = send(client, c.call());
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, nlohmann::json::parse(reply));
  }
  for (const auto& request : server.requests()) {
    if (request.method != "POST") {
      EXPECT_EQ(request.body, "") << request.describe();
    }
  }
}

}  // namespace vaxtel::api::testing
