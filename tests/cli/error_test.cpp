// Tests of CliError: the exact texts the user sees and the conversions into it.
#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "api/result.hpp"
#include "cli/error.hpp"
#include "cli/output.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {
namespace {

// The long help shown for CliError::not_authenticated(): twelve lines joined by '\n', with no line
// end after the last one. The JSON case in the report_error table repeats the same text in escaped
// form, so a change here must be made there as well.
const std::string k_not_authenticated =
    "Not authenticated.\n"
    "\n"
    "For agents / scripts (preferred):\n"
    "export VAXTEL_URL=https://analytics.example.com\n"
    "export VAXTEL_API_KEY=<api-key>          # long-lived, generated in admin UI\n"
    "OR (username/password \xE2\x80\x94 auto-mints a JWT each run):\n"
    "export VAXTEL_URL=https://analytics.example.com\n"
    "export VAXTEL_USERNAME=admin\n"
    "export VAXTEL_PASSWORD=<password>\n"
    "\n"
    "For interactive use:\n"
    "vaxtel auth login --url <url> --username <u> --password <p>";

// Pins the exact user-facing text of each variant. Config always adds the "Config error: " prefix,
// even to an empty message. Other passes its text through bare. Reported yields an empty string.
TEST(CliErrorToString, GivesTheExactTextOfEachVariant) {
  // Each row carries a name so that SCOPED_TRACE can point to the failing row.
  struct Case {
    std::string name;
    CliError error;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"not authenticated", CliError::not_authenticated(), k_not_authenticated},
      {"no url", CliError::no_url(),
       "No Vaxtel URL configured.\n"
       "Use --url, set VAXTEL_URL=https://analytics.example.com, or run `vaxtel auth login --url <url>`."},
      {"no website", CliError::no_website(),
       "No website ID.\n"
       "Use -w/--website <id>, set VAXTEL_WEBSITE=<uuid>, or set default_website_id in "
       "~/.config/vaxtel/config.toml."},
      {"config", CliError::config("disk full"), "Config error: disk full"},
      {"config with empty text", CliError::config(""), "Config error: "},
      {"other is the bare text", CliError::other("Unknown config key: URL"), "Unknown config key: URL"},
      {"other with empty text", CliError::other(""), ""},
      {"reported says nothing more", CliError::reported(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli_error_to_string(c.error), c.want);
  }
}

// Eleven '\n' characters mean twelve lines. There is no trailing line end because report_error
// adds the final '\n' itself, as the human cases expect: cli_error_to_string(...) + "\n".
TEST(CliErrorToString, LongTextHasTwelveLinesAndNoFinalLineEnd) {
  const std::string text = cli_error_to_string(CliError::not_authenticated());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_NE(text.back(), '\n');
}

// ConfigError becomes the Config variant and gains the prefix. ValueArgError becomes Other and
// keeps its text unchanged.
TEST(CliErrorConversion, EachSourceLandsInItsVariant) {
  const CliError from_config(ConfigError{"TOML parse error at line 1, column 5"});
  ASSERT_TRUE(from_config.is<CliError::Config>());
  EXPECT_EQ(cli_error_to_string(from_config), "Config error: TOML parse error at line 1, column 5");

  const CliError from_value(ValueArgError{"Cannot read body.json: No such file or directory"});
  ASSERT_TRUE(from_value.is<CliError::Other>());
  EXPECT_EQ(cli_error_to_string(from_value), "Cannot read body.json: No such file or directory");
}

// A Result with a lower-layer error converts implicitly into Result<..., CliError> through
// CliError's constructors. A success carries its value across, as 7 stays 7 here.
TEST(CliErrorConversion, ResultsOfLowerLayersConvertAsTheyAreReturned) {
  // A runner returns a lower layer's result as it is; a success keeps its value.
  const Result<int, CliError> good = Result<int, ConfigError>(7);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 7);

  const Result<void, CliError> config = Result<void, ConfigError>(ConfigError{"Permission denied"});
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error(), CliError::config("Permission denied"));

  const Result<std::string, CliError> value = Result<std::string, ValueArgError>(ValueArgError{"Cannot read stdin: x"});
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error(), CliError::other("Cannot read stdin: x"));

  // A client error converts into the Api variant, equal to one built directly from the same
  // ApiError.
  const Result<int, CliError> client = Result<int, api::ApiError>(api::ApiError::api(404, "Website not found"));
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error(), CliError(api::ApiError::api(404, "Website not found")));
}

// In Json mode, report_error writes one compact {"error": ...} line to the output stream. In Human
// mode it writes one line to the error stream, wrapped in "\x1b[31m" and "\x1b[0m" when colour is
// on. Text that comes from outside (Api and Other) has its control characters and line ends
// escaped. Config text keeps its own line breaks.
TEST(ReportError, OneJsonLineOnStandardOutputOrOneRedLineOnStandardError) {
  struct Case {
    std::string name;
    CliError error;
    OutputMode mode;
    Colour colour;
    std::string want_out;
    std::string want_err;
    // When set, the output stream is put in a failed state before the call. In that case Json mode
    // writes "Cannot write to standard output" to the error stream instead, even for Reported.
    bool out_lost = false;  // standard output takes nothing
  };
  // The raw, unescaped text that cli_error_to_string gives for the 500 case. It is checked after
  // the loop to show that escaping happens only inside report_error, never in the string
  // conversion.
  const std::string server_message = "API error (500 Internal Server Error): bad\x1b[2J\nnext \"q\"";
  const std::vector<Case> cases = {
      {"json: compact, line ends escaped, em dash as UTF-8", CliError::not_authenticated(), OutputMode::Json,
       Colour::On,
       "{\"error\":\"Not authenticated.\\n\\nFor agents / scripts (preferred):\\nexport "
       "VAXTEL_URL=https://analytics.example.com\\nexport VAXTEL_API_KEY=<api-key>          # long-lived, "
       "generated in admin UI\\nOR (username/password \xE2\x80\x94 auto-mints a JWT each run):\\nexport "
       "VAXTEL_URL=https://analytics.example.com\\nexport VAXTEL_USERNAME=admin\\nexport "
       "VAXTEL_PASSWORD=<password>\\n\\nFor interactive use:\\nvaxtel auth login --url <url> --username <u> "
       "--password <p>\"}\n",
       ""},
      {"json: a server's controls are JSON-escaped, not terminal-escaped",
       CliError(api::ApiError::api(500, "bad\x1b[2J\nnext \"q\"")), OutputMode::Json, Colour::Off,
       "{\"error\":\"API error (500 Internal Server Error): bad\\u001b[2J\\nnext \\\"q\\\"\"}\n", ""},
      {"human: plain when colour is off", CliError::no_url(), OutputMode::Human, Colour::Off, "",
       cli_error_to_string(CliError::no_url()) + "\n"},
      {"human: the whole message as one red span", CliError::no_website(), OutputMode::Human, Colour::On, "",
       "\x1b[31m" + cli_error_to_string(CliError::no_website()) + "\x1b[0m\n"},
      {"human: a server's controls and line ends are escaped, so it stays one line",
       CliError(api::ApiError::api(500, "bad\x1b[2J\nnext \"q\"\tx")), OutputMode::Human, Colour::Off, "",
       "API error (500 Internal Server Error): bad\\x1b[2J\\nnext \"q\"\\tx\n"},
      {"human: an outside value in another failure stays on its line",
       CliError::other("Unknown config key: url\nSet url = x"), OutputMode::Human, Colour::Off, "",
       "Unknown config key: url\\nSet url = x\n"},
      {"human: the program's own text over two lines keeps its layout",
       CliError::config("TOML parse error at line 1, column 5\nexpected '='"), OutputMode::Human, Colour::Off, "",
       "Config error: TOML parse error at line 1, column 5\nexpected '='\n"},
      {"reported: nothing in human mode", CliError::reported(), OutputMode::Human, Colour::On, "", ""},
      {"reported: nothing in json mode", CliError::reported(), OutputMode::Json, Colour::On, "", ""},
      {"json, standard output lost: said on standard error", CliError::no_url(), OutputMode::Json, Colour::On, "",
       "\x1b[31mCannot write to standard output\x1b[0m\n", true},
      {"json, reported, its answer lost: said on standard error", CliError::reported(), OutputMode::Json, Colour::Off,
       "", "Cannot write to standard output\n", true},
      {"human, standard output lost: the report is on standard error", CliError::no_url(), OutputMode::Human,
       Colour::Off, "", cli_error_to_string(CliError::no_url()) + "\n", true},
      {"human, reported: nothing", CliError::reported(), OutputMode::Human, Colour::Off, "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    std::ostringstream err;
    // badbit makes every write to out fail, so out.str() stays empty and the fallback path is
    // exercised.
    if (c.out_lost) out.setstate(std::ios::badbit);
    // The mode is passed explicitly here; the colour setting controls only the red span on the
    // error stream.
    Output output(out, err, Style(c.colour), c.mode);
    report_error(c.error, output);
    EXPECT_EQ(out.str(), c.want_out);
    EXPECT_EQ(err.str(), c.want_err);
  }
  // Confirms the conversion itself keeps ESC, '\n' and quotes as they are.
  EXPECT_EQ(cli_error_to_string(CliError(api::ApiError::api(500, "bad\x1b[2J\nnext \"q\""))), server_message);
}

// Every ApiError kind wraps into the Api variant with its kind intact. The user-facing text is
// exactly ApiError::to_string(), with no prefix added.
TEST(CliErrorConversion, ClientErrorsPassThroughUnchanged) {
  const std::vector<api::ApiError> errors = {
      api::ApiError::not_authenticated(), api::ApiError::login_failed("Invalid credentials"),
      api::ApiError::api(404, "Website not found"), api::ApiError::http("Connection refused"),
      api::ApiError::unexpected_response("Unknown HTTP method: BREW")};
  for (const auto& error : errors) {
    SCOPED_TRACE(error.to_string());
    const CliError wrapped(error);
    ASSERT_TRUE(wrapped.is<CliError::Api>());
    EXPECT_EQ(wrapped.get_if<CliError::Api>()->error.kind, error.kind);
    EXPECT_EQ(cli_error_to_string(wrapped), error.to_string());
  }
  // A credential refused by the client is the single line "Not authenticated". It is a different
  // value from CliError::not_authenticated(), which carries the twelve-line help.
  EXPECT_EQ(cli_error_to_string(CliError(api::ApiError::not_authenticated())), "Not authenticated")
      << "a refused credential is one line, never the long help";
}

}  // namespace
}  // namespace vaxtel::cli
