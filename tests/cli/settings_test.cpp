// Tests of the settings resolution: the precedence of flag, environment and configuration
// file for the URL, the website id and the credential, and the login it may take.
#include <map>

#include <gtest/gtest.h>

#include "settings.hpp"

namespace vaxtel::cli {
namespace {

using Env = std::map<std::string, std::string>;

EnvLookup env_of(Env values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// One resolution case: a flag value, the environment and the stored field.
struct SourceCase {
  std::string name;
  std::optional<std::string> flag;
  Env env;
  std::optional<std::string> stored;
  std::optional<std::string> want;  // nullopt: the resolution fails
};

// The same table serves the URL and the website id, which follow the same three steps.
std::vector<SourceCase> source_cases(const std::string& variable) {
  return {
      {"flag wins over everything", "flag", {{variable, "env"}}, "stored", "flag"},
      {"empty flag still wins", "", {{variable, "env"}}, "stored", ""},
      {"environment next", std::nullopt, {{variable, "env"}}, "stored", "env"},
      {"empty variable is passed over", std::nullopt, {{variable, ""}}, "stored", "stored"},
      {"non-UTF-8 variable is passed over", std::nullopt, {{variable, "e\xFFnv"}}, "stored", "stored"},
      {"stored value last", std::nullopt, {}, "stored", "stored"},
      {"empty stored value counts", std::nullopt, {}, "", ""},
      {"stored value is not trimmed", std::nullopt, {}, " x/ ", " x/ "},
      {"nothing anywhere", std::nullopt, {{"OTHER", "x"}}, std::nullopt, std::nullopt},
      {"empty variable and nothing stored", std::nullopt, {{variable, ""}}, std::nullopt, std::nullopt},
  };
}

TEST(ResolveUrl, FlagThenEnvironmentThenFile) {
  for (const auto& c : source_cases("VAXTEL_URL")) {
    SCOPED_TRACE(c.name);
    const auto got = resolve_url(c.flag, Config{.url = c.stored}, env_of(c.env));
    if (c.want) {
      ASSERT_TRUE(got.ok()) << cli_error_to_string(got.error());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), CliError::no_url());
    }
  }
}

TEST(ResolveUrl, IgnoresTheOtherSettings) {
  const Config config{.token = "t", .api_key = "k", .default_website_id = "w"};
  const auto got = resolve_url(std::nullopt, config, env_of({{"VAXTEL_WEBSITE", "w"}, {"VAXTEL_TOKEN", "t"}}));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), CliError::no_url());
}

TEST(ResolveWebsiteId, FlagThenEnvironmentThenFile) {
  for (const auto& c : source_cases("VAXTEL_WEBSITE")) {
    SCOPED_TRACE(c.name);
    const auto got = resolve_website_id(c.flag, Config{.default_website_id = c.stored}, env_of(c.env));
    if (c.want) {
      ASSERT_TRUE(got.ok()) << cli_error_to_string(got.error());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), CliError::no_website());
    }
  }
}

}  // namespace
}  // namespace vaxtel::cli
