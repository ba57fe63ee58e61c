// The process environment as the program reads it.

#include "api/env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_cli.hpp"

namespace vaxtel::api {
namespace {

TEST(ProcessEnv, ReadsExactlyTheNamedVariable) {
  const test::ScopedEnv set("VAXTEL_ENV_TEST_A", "a value");
  const test::ScopedEnv longer("VAXTEL_ENV_TEST_AB", "the longer name's");
  const test::ScopedEnv empty("VAXTEL_ENV_TEST_EMPTY", "");
  const test::ScopedEnv unset("VAXTEL_ENV_TEST_UNSET", std::nullopt);
  // The view of a name that runs on in memory past its end, with no NUL after it.
  const std::string_view prefix = std::string_view("VAXTEL_ENV_TEST_AB").substr(0, 17);

  struct Case {
    std::string name;
    std::string_view variable;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"set", "VAXTEL_ENV_TEST_A", "a value"},
      {"set but empty", "VAXTEL_ENV_TEST_EMPTY", ""},
      {"unset", "VAXTEL_ENV_TEST_UNSET", std::nullopt},
      {"a view ends the name", prefix, "a value"},
      {"a NUL inside the name", std::string_view("VAXTEL_ENV_TEST_A\0B", 19), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(process_env(c.variable), c.want);
  }
}

}  // namespace
}  // namespace vaxtel::api
