// Tests of the logging set-up: the SPDLOG_LEVEL grammar, level choice per logger, the line
// layout and what an installed logger lets through.
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "api/log.hpp"
#include "cli/logging.hpp"

namespace vaxtel::cli {
namespace {

using spdlog::level::level_enum;
namespace level = spdlog::level;

// A directive with no target, which applies to every logger.
LogDirective all(level_enum l) { return LogDirective{std::nullopt, l}; }
// A directive limited to loggers under the given target.
LogDirective at(std::string target, level_enum l) { return LogDirective{std::move(target), l}; }

// An unset or non-UTF-8 value, or any bad entry, falls back to one debug directive for all
// loggers. An empty value, or one of only commas, gives no directives, which lets nothing through.
TEST(ParseLogFilter, FollowsTheGrammarAndFallsBackToDebug) {
  struct Case {
    std::string name;
    std::optional<std::string> value;
    std::vector<LogDirective> want;
  };
  const std::vector<LogDirective> debug = {all(level::debug)};
  // A bare target takes trace and level names ignore case. A space after a comma makes its entry
  // invalid, so the whole value falls back.
  const std::vector<Case> cases = {
      {"unset", std::nullopt, debug},
      {"not UTF-8", std::string("info\xFF"), debug},
      {"empty lets nothing through", "", {}},
      {"only commas", ",,", {}},
      {"bare level", "info", {all(level::info)}},
      {"level names ignore case", "WaRn", {all(level::warn)}},
      {"every level name",
       "trace,debug,info,warn,error,off",
       {all(level::trace), all(level::debug), all(level::info), all(level::warn), all(level::err), all(level::off)}},
      {"target with level", "vaxtel_api=debug", {at("vaxtel_api", level::debug)}},
      {"bare target means every level", "vaxtel_api::client", {at("vaxtel_api::client", level::trace)}},
      {"empty entries skipped", ",info,,vaxtel_api=ERROR,", {all(level::info), at("vaxtel_api", level::err)}},
      {"bad level", "bogus=debug?", debug},
      {"one bad entry drops the whole value", "info,bogus=debug?", debug},
      {"empty target", "=debug", debug},
      {"empty level", "vaxtel_api=", debug},
      {"two equals signs", "a=b=info", debug},
      {"span syntax is not supported", "vaxtel_api[req]=debug", debug},
      {"blank inside an entry", "info, warn", debug},
      {"unknown level name as target=level", "vaxtel_api=verbose", debug},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the directives are compared.
    EXPECT_EQ(parse_log_filter(c.value).directives, c.want);
  }
}

// The longest target matching the logger name wins regardless of its place in the value, and it
// matches only whole ::-separated segments; a bare level covers everything else.
TEST(LogFilterLevelFor, MostSpecificTargetWins) {
  const LogFilter filter = parse_log_filter("info,vaxtel_api=debug,vaxtel_api::client=warn");
  const std::vector<std::pair<std::string, level_enum>> cases = {
      {"vaxtel_api::client", level::warn},
      {"vaxtel_api::client::inner", level::warn},
      {"vaxtel_api::other", level::debug},
      {"vaxtel_api", level::debug},
      {"vaxtel_apix", level::info},  // a prefix only counts at a "::" boundary
      {"", level::info},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(filter.level_for(name), want);
  }
  // With no bare level and no matching target the level is off. An empty value is off everywhere,
  // while an unset one gives debug.
  EXPECT_EQ(parse_log_filter("vaxtel_api=trace").level_for("other"), level::off);
  EXPECT_EQ(parse_log_filter("").level_for("vaxtel_api::client"), level::off);
  EXPECT_EQ(parse_log_filter(std::nullopt).level_for("vaxtel_api::client"), level::debug);
  // vaxtel_api=off beats the bare info because the target is more specific.
  EXPECT_EQ(parse_log_filter("vaxtel_api=off,info").level_for("vaxtel_api::client"), level::off);
  // Order doesn't matter: the longer target wins wherever it stands.
  EXPECT_EQ(parse_log_filter("vaxtel_api::client=warn,vaxtel_api=debug").level_for("vaxtel_api::client"), level::warn);
}

// A value that is empty, or not valid UTF-8 as with \xFF, counts as absent; any other value turns
// ANSI off.
TEST(DecideLogAnsi, OnlyANonEmptyNoColorTurnsItOff) {
  EXPECT_EQ(decide_log_ansi(std::nullopt), LogAnsi::On);
  EXPECT_EQ(decide_log_ansi(""), LogAnsi::On);
  EXPECT_EQ(decide_log_ansi(std::string("\xFF")), LogAnsi::On);
  EXPECT_EQ(decide_log_ansi("1"), LogAnsi::Off);
}

// Builds a message as the client logger would emit it, with no source location, so format_log_line
// can be called directly.
spdlog::details::log_msg message_at(spdlog::log_clock::time_point when, level_enum l, std::string_view text) {
  return spdlog::details::log_msg(when, spdlog::source_loc{}, api::k_client_log_target, l, text);
}

// 2026-12-14T14:12:28.123456Z
const spdlog::log_clock::time_point k_fixed_time{std::chrono::microseconds(1797257548123456LL)};

// Layout: a UTC stamp with microseconds and Z, the level right-aligned in five characters, the
// target with a colon, then the message and a newline.
TEST(FormatLogLine, HasTimestampLevelTargetAndMessage) {
  EXPECT_EQ(format_log_line(message_at(k_fixed_time, level::debug, "GET http://h/api/me"), LogAnsi::Off),
            "2026-12-14T14:12:28.123456Z DEBUG vaxtel_api::client: GET http://h/api/me\n");

  const std::vector<std::pair<level_enum, std::string>> levels = {
      {level::trace, "TRACE"}, {level::debug, "DEBUG"}, {level::info, " INFO"},
      {level::warn, " WARN"},  {level::err, "ERROR"},
  };
  // Group 1 captures the five-character level field, so the padding of INFO and WARN is checked.
  const std::regex layout(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z (.{5}) vaxtel_api::client: m\n$)");
  for (const auto& [l, text] : levels) {
    SCOPED_TRACE(text);
    // The current time is used here because only the layout, not the stamp, is matched.
    const std::string line = format_log_line(message_at(spdlog::log_clock::now(), l, "m"), LogAnsi::Off);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, layout)) << line;
    EXPECT_EQ(match[1], text);
  }
}

// With ANSI on, the stamp and target are dimmed and WARN is yellow. An escape byte in the message
// is written as the text \x1b, while the newline passes through.
TEST(FormatLogLine, ColoursAndEscapesTheMessage) {
  EXPECT_EQ(format_log_line(message_at(k_fixed_time, level::warn, "body \x1b[2J\nnext"), LogAnsi::On),
            "\x1b[2m2026-12-14T14:12:28.123456Z\x1b[0m \x1b[33m WARN\x1b[0m \x1b[2mvaxtel_api::client:\x1b[0m "
            "body \\x1b[2J\nnext\n");
}

// Installs logging into a string stream and puts the client logger back afterwards.
class InstalledLoggingTest : public ::testing::Test {
 protected:
  // Sinks are cleared and the level set to off after each test, so the next test starts from a
  // silent logger, which ClientLoggerIsSilentUntilInstalled checks.
  void TearDown() override {
    api::client_log().sinks().clear();
    api::client_log().set_level(level::off);
  }
  // ANSI off and an ostream sink keep the lines as plain text in m_lines.
  void install(const std::optional<std::string>& filter) {
    install_logging(parse_log_filter(filter), LogAnsi::Off, std::make_shared<spdlog::sinks::ostream_sink_mt>(m_lines));
  }
  // The lines written, without their time stamps.
  std::string lines() const {
    // multiline makes ^ match at each line start, so every line's stamp is removed.
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z )", std::regex::multiline);
    return std::regex_replace(m_lines.str(), stamp, "");
  }
  // One message per level, from trace to error.
  static void log_each_level() {
    auto& log = api::client_log();
    log.trace("t");
    log.debug("d");
    log.info("i");
    log.warn("w");
    log.error("e");
  }

  std::ostringstream m_lines;
};

TEST_F(InstalledLoggingTest, ClientLoggerIsSilentUntilInstalled) {
  // Before installation, even error is dropped.
  EXPECT_FALSE(api::client_log().should_log(level::err));
  EXPECT_EQ(api::client_log().name(), "vaxtel_api::client");
}

// The unset filter is the debug fallback, so only trace is dropped.
TEST_F(InstalledLoggingTest, DefaultFilterAdmitsDebugButNotTrace) {
  install(std::nullopt);
  EXPECT_FALSE(api::client_log().should_log(level::trace));
  EXPECT_TRUE(api::client_log().should_log(level::debug));
  log_each_level();
  EXPECT_EQ(lines(),
            "DEBUG vaxtel_api::client: d\n"
            " INFO vaxtel_api::client: i\n"
            " WARN vaxtel_api::client: w\n"
            "ERROR vaxtel_api::client: e\n");
}

TEST_F(InstalledLoggingTest, InfoFilterDropsDebug) {
  install("info");
  log_each_level();
  EXPECT_EQ(lines(), " INFO vaxtel_api::client: i\n WARN vaxtel_api::client: w\nERROR vaxtel_api::client: e\n");
}

TEST_F(InstalledLoggingTest, EmptyFilterWritesNothing) {
  install("");
  log_each_level();
  EXPECT_EQ(m_lines.str(), "");
}

// The vaxtel_api=trace directive reaches vaxtel_api::client by prefix and overrides the bare error
// level.
TEST_F(InstalledLoggingTest, TargetDirectiveReachesTheClientLogger) {
  install("error,vaxtel_api=trace");
  log_each_level();
  EXPECT_EQ(lines(),
            "TRACE vaxtel_api::client: t\nDEBUG vaxtel_api::client: d\n INFO vaxtel_api::client: i\n"
            " WARN vaxtel_api::client: w\nERROR vaxtel_api::client: e\n");
}

}  // namespace
}  // namespace vaxtel::cli
