// Outside text (a server's answer, an id, a server's error message) through the commands
// that show it on one line, in-process against the loopback server: a line feed, a tab or
// a bidirectional control in it shows as a visible escape and cannot forge a line, while
// the program's own texts over several lines keep their layout.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"

namespace vaxtel::test {
namespace {

// Fixture whose cases all pass the website w1 and a key as flags, so routes under a website begin
// with /api/websites/w1.
class OutsideText : public FakeServerTest {
 protected:
  // The server, an API key and the website w1; each case names its command.
  std::vector<std::string> common() const { return {"--url", server.url(), "--api-key", "k3y", "-w", "w1"}; }
};

TEST_F(OutsideText, OneLineValuesShowLineFeedsTabsAndBidiControlsAsEscapes) {
  const std::vector<GroupCase> cases = {
      {.name = "websites get: a name cannot forge a field line",
       .args = {"websites", "get", "w1"},
       .route = "/api/websites/w1?",
       .reply = R"({"id":"w1","name":"Shop\n  User ID: attacker","domain":"shop\tx","userId":"u1"})",
       .want_err = "Website\n  ID: w1\n  Name: Shop\\n  User ID: attacker\n  Domain: shop\\tx\n  User ID: u1\n"},
      {.name = "teams get: name and access code",
       .args = {"teams", "get", "t1"},
       .route = "/api/teams/t1?",
       .reply = R"({"id":"t1","name":"Core\n  Access Code: 0000","accessCode":"c0de\u202e1"})",
       .want_err = "Team\n  ID: t1\n  Name: Core\\n  Access Code: 0000\n  Access Code: c0de\\u{202e}1\n"},
      {.name = "share list: name and id of a link",
       .args = {"share", "list"},
       .route = "/api/websites/w1/shares?page=1&pageSize=25",
       .reply = R"({"data":[{"id":"s1\n  ID: s2","name":"Acme\r\n  URL: x","slug":"a"}]})",
       .want_err =
           "Share Links\n\n  Name: Acme\\r\\n  URL: x\n  URL: " + server.url() + "/share/a\n  ID: s1\\n  ID: s2\n"},
      {.name = "sessions get: member names and values",
       .args = {"sessions", "get", "s1"},
       .route = "/api/websites/w1/sessions/s1?",
       .reply = R"({"browser":"firefox\n  id: s2","os\n  x":"Linux\t\u2066y\u2069"})",
       .want_err = "Session\n  browser: firefox\\n  id: s2\n  os\\n  x: Linux\\t\\u{2066}y\\u{2069}\n"},
      {.name = "sessions properties: a table cell",
       .args = {"sessions", "properties", "s1"},
       .route = "/api/websites/w1/sessions/s1/properties?",
       .reply = R"([{"propertyName":"a\nb\u202a","total":1}])",
       .want_err = "Session Properties\n"
                   "  propertyName  total\n"
                   "  ------------  -----\n"
                   "  a\\nb\\u{202a}  1    \n"},
      {.name = "websites delete: an id in the success line",
       .args = {"websites", "delete", "a\nb"},
       .method = "DELETE",
       .route = "/api/websites/a%0Ab?",
       .want_err = "Website a\\nb deleted\n"},
      {.name = "websites reset: an id in the success line",
       .args = {"websites", "reset", "a\nb", "--yes"},
       .method = "POST",
       .route = "/api/websites/a%0Ab/reset?",
       .reply = "{}",
       .want_err = "Website a\\nb data reset\n"},
      {.name = "teams users add: ids in the success line",
       .args = {"teams", "users", "add", "--team-id", "t\t1", "--user-id", "u\n1"},
       .method = "POST",
       .route = "/api/teams/t%091/users?",
       .reply = "{}",
       .want_err = "User u\\n1 added to team t\\t1\n"},
      {.name = "teams users update: a role in the success line",
       .args = {"teams", "users", "update", "--team-id", "t1", "--user-id", "u1", "--role", "ADMIN\n  x"},
       .method = "POST",
       .route = "/api/teams/t1/users/u1?",
       .reply = "{}",
       .want_err = "User u1 role updated to ADMIN\\n  x\n"},
      {.name = "teams users remove: ids in the success line",
       .args = {"teams", "users", "remove", "--team-id", "t1", "--user-id", "u\x1b[2J"},
       .method = "DELETE",
       .route = "/api/teams/t1/users/u%1B%5B2J?",
       .want_err = "User u\\x1b[2J removed from team t1\n"},
      {.name = "boards components: a widget name in the failure line",
       .args = {"boards", "components", "Nope\n  Name: x"},
       .want_err = "Unknown widget 'Nope\\n  Name: x'. Run `vaxtel boards components` to list them.\n"},
      {.name = "a server's error message",
       .args = {"websites", "get", "w1"},
       .route = "/api/websites/w1?",
       .status = 500,
       .reply = R"({"message":"boom\n  ID: forged\tthere"})",
       .want_err = "API error (500 Internal Server Error): boom\\n  ID: forged\\tthere\n",
       .want_exit = 1},
      {.name = "a server's error message, --json: the message as it is",
       .args = {"websites", "get", "w1", "--json"},
       .route = "/api/websites/w1?",
       .status = 500,
       .reply = R"({"message":"boom\n  ID: forged\tthere"})",
       .want_out =
           nlohmann::json{{"error", "API error (500 Internal Server Error): boom\n  ID: forged\tthere"}}.dump() + "\n",
       .want_exit = 1},
      {.name = "an id in the program's own failure message",
       .args = {"config", "set", "url\n  Set url", "x"},
       .want_err = "Unknown config key: url\\n  Set url\n",
       .want_exit = 1},
  };
  // Cases that never reach the server, config set and boards components, get these flags too;
  // their failure lines are the program's own text with the outside value escaped inside it.
  check_cases(server, common(), cases);
}

// Here the newlines belong to the program, so they stay real line breaks rather than escapes.
TEST_F(OutsideText, TheProgramsOwnTextOverSeveralLinesKeepsItsLayout) {
  const std::vector<GroupCase> cases = {
      {.name = "not authenticated",
       .args = {"websites", "get", "w1"},
       .want_err = "Not authenticated.\n"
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
                   "vaxtel auth login --url <url> --username <u> --password <p>\n",
       .want_exit = 1},
  };
  // Only --url is given as a flag, so the run stops at the not-authenticated help and the case
  // expects exit 1.
  check_cases(server, {"--url", server.url()}, cases);
}

}  // namespace
}  // namespace vaxtel::test
