// The batch command in-process against the loopback server: the exact body for each shape
// of file, every way a file is refused with nothing sent, unreadable paths, the summary in
// both modes, a batch the server partly refused, the warning about members that are not
// sent, and no credential on the wire.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fake_server.hpp"
#include "tests/support/in_process.hpp"
#include "tests/support/run_cli.hpp"

namespace vaxtel::test {
namespace {

using Env = std::map<std::string, std::string>;

// The human summary expected on stderr for the reply k_answer: a header, then "Response" and one
// indented line for each of size, processed and errors, here 2, 2 and 0.
const std::string k_sent = "Batch sent\nResponse\n  Size: 2\n  Processed: 2\n  Errors: 0\n";
// Reply used when a run should succeed; with errors at 0 the command exits 0 and prints k_sent.
const std::string k_answer = R"({"size":2,"processed":2,"errors":0})";

// Adds two things to FakeServerTest, which supplies `server`: a folder for input files, and
// helpers that point the command at that server with a key set.
class BatchCommands : public FakeServerTest {
 protected:
  // Writes `content` to a file named `name` in a folder of the test's own; its path.
  std::string file(const std::string& name, const std::string& content) {
    // Files go under the fixture's own folder, and gtest builds a new fixture for each test, so
    // one test's inputs never reach another's.
    const std::filesystem::path path = folder.home() / name;
    write_file(path, content);
    return path.string();
  }

  // A key is set so tests can show it is never put on the wire.
  // TheCredentialIsRequiredBeforeTheFileIsRead leaves it out to show it is still required.
  Env env() const { return {{"VAXTEL_URL", server.url()}, {"VAXTEL_API_KEY", "k3y"}}; }

  // Runs the command in this process as `batch --file path` followed by `extra`; for example
  // {"--json"} gives `batch --file path --json`.
  RunResult batch(const std::string& path, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"batch", "--file", path};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_in_process(args, RunOptions{.env = env()});
  }

  // Holds every file written by file(); the failure tests also use its home() directly as a path
  // that is a directory.
  TestHome folder;
};

TEST_F(BatchCommands, SendsTheItemsAsOneCompactArrayWithoutCredential) {
  // A key is configured, and must still not be sent. Each case's file is its own.
  int files = 0;
  // Each call writes to a fresh numbered file (events1.json, events2.json, ...), so no two cases
  // share one. It expects a POST whose body is exactly want_body, a JSON content type, and,
  // through std::nullopt, neither auth header.
  const auto sent = [&](std::string name, const std::string& content, std::string want_body) {
    const std::string path = file("events" + std::to_string(++files) + ".json", content);
    return GroupCase{.name = std::move(name),
                     .args = {"--file", path},
                     .method = "POST",
                     .route = "/api/batch?",
                     .reply = k_answer,
                     .want_body = std::move(want_body),
                     .want_err = k_sent,
                     .want_headers = {{"Content-Type", "application/json"},
                                      {"Authorization", std::nullopt},
                                      {"x-vaxtel-api-key", std::nullopt}}};
  };
  std::string deep_data;  // with the file's array, item and payload: 127 levels, the most allowed
  // 124 opening brackets and then 124 closing ones, so the innermost value is an empty array.
  for (int i = 0; i < 124; ++i) deep_data += "[";
  for (int i = 0; i < 124; ++i) deep_data += "]";
  const std::vector<GroupCase> cases = {
      sent("every member, written in declaration order with data's keys sorted",
           "[\n  {\n    \"payload\": {\n      \"timestamp\": -1700000000000, \"id\": \"i1\",\n"
           "      \"data\": {\"b\": [1, {\"d\": 1, \"c\": 2.5}], \"a\": null},\n"
           "      \"tag\": \"t\", \"name\": \"n\", \"url\": \"/u?x=1\", \"title\": \"T \\u00e9\\n\",\n"
           "      \"screen\": \"1x1\", \"referrer\": \"\", \"language\": \"en\", \"hostname\": \"h\",\n"
           "      \"website\": \"w1\"\n    },\n    \"type\": \"pageview\"\n  },\n"
           "  {\"payload\": {\"website\": \"w2\", \"title\": null, \"data\": null, \"timestamp\": null}}\n]\n",
           "[{\"type\":\"pageview\",\"payload\":{\"website\":\"w1\",\"hostname\":\"h\",\"language\":\"en\","
           "\"referrer\":\"\","
           "\"screen\":\"1x1\",\"title\":\"T \xC3\xA9\\n\",\"url\":\"/u?x=1\",\"name\":\"n\",\"tag\":\"t\","
           "\"data\":{\"a\":null,\"b\":[1,{\"c\":2.5,\"d\":1}]},\"id\":\"i1\",\"timestamp\":-1700000000000}},"
           "{\"type\":\"event\",\"payload\":{\"website\":\"w2\"}}]"),
      sent("minimal item", R"([{"payload":{"website":"w"}}])", R"([{"type":"event","payload":{"website":"w"}}])"),
      sent("positional item and payload",
           R"([["identify",["w",null,null,null,null,"T",null,"n",null,{"k":1},null,5]]])",
           R"([{"type":"identify","payload":{"website":"w","title":"T","name":"n","data":{"k":1},"timestamp":5}}])"),
      sent("empty array", "[]", "[]"),
      sent("empty array with white space around", " \r\n\t[ \n ]\n\n", "[]"),
      sent("nesting at the limit", R"([{"payload":{"website":"w","data":)" + deep_data + "}}]",
           R"([{"type":"event","payload":{"website":"w","data":)" + deep_data + "}}]"),
  };
  // Runs every case with env(), so the key is present and the absent-header checks mean something.
  check_cases(server, {"batch"}, cases, RunOptions{.env = env()});
}

TEST_F(BatchCommands, AFileThatIsNotAListOfItemsIsRefusedWithNothingSent) {
  // Each case's file is its own; `want_message` follows "Invalid JSON in {path}: ".
  int files = 0;
  // The expected text is "Invalid JSON in <path>: " followed by the parser's message with a
  // 1-based line and a column. For "no payload", `[{"type":"event"}` is 17 characters long, so the
  // error is reported at column 17, the item's closing brace.
  const auto refused = [&](std::string name, const std::string& content, const std::string& want_message) {
    const std::string path = file("bad" + std::to_string(++files) + ".json", content);
    return FailureCase{
        .name = std::move(name), .args = {"--file", path}, .want = "Invalid JSON in " + path + ": " + want_message};
  };
  // The outer array, the item and the payload make three levels, so 125 brackets make 128. That is
  // one more than the 127 the previous test accepts.
  std::string too_deep;  // a 128th level
  for (int i = 0; i < 125; ++i) too_deep += "[";
  for (int i = 0; i < 125; ++i) too_deep += "]";
  // The prefix `[{"payload":{"website":"w","data":` is 34 characters long. The 125 brackets then
  // fill columns 35 to 159, so the recursion error points at the last opening bracket. The final
  // case shows that valid earlier items, and their unknown members, do not stop the whole file
  // from being refused.
  const std::vector<FailureCase> cases = {
      refused("an object, not a list", R"({"payload":{"website":"w"}})",
              "invalid type: map, expected a sequence at line 1 column 0"),
      refused("text after the list", "[]\n[]", "trailing characters at line 2 column 1"),
      refused("a byte-order mark", "\xEF\xBB\xBF[]", "expected value at line 1 column 1"),
      refused("an empty file", "", "EOF while parsing a value at line 1 column 0"),
      refused("an unclosed list", R"([{"payload":{"website":"w"}})", "EOF while parsing a list at line 1 column 28"),
      refused("a type of null", R"([{"type":null,"payload":{"website":"w"}}])",
              "invalid type: null, expected a string at line 1 column 13"),
      refused("no payload", R"([{"type":"event"}])", "missing field `payload` at line 1 column 17"),
      refused("no website", R"([{"payload":{"title":"T"}}])", "missing field `website` at line 1 column 25"),
      refused("a website of null", R"([{"payload":{"website":null}}])",
              "invalid type: null, expected a string at line 1 column 27"),
      refused("a member twice", R"([{"payload":{"website":"w","website":"v"}}])",
              "duplicate field `website` at line 1 column 36"),
      refused("a title that is a number", R"([{"payload":{"website":"w","title":5}}])",
              "invalid type: integer `5`, expected a string at line 1 column 36"),
      refused("a timestamp as text", R"([{"payload":{"website":"w","timestamp":"5"}}])",
              "invalid type: string \"5\", expected i64 at line 1 column 42"),
      refused("a timestamp with a fraction", R"([{"payload":{"website":"w","timestamp":1.5}}])",
              "invalid type: floating point `1.5`, expected i64 at line 1 column 42"),
      refused("a short positional payload", R"([["event",["w"]]])",
              "invalid length 1, expected struct EventPayload with 12 elements at line 1 column 15"),
      refused("a 128th level", R"([{"payload":{"website":"w","data":)" + too_deep + "}}]",
              "recursion limit exceeded at line 1 column 159"),
      refused("a bad item after good ones, which carry unknown members",
              R"([{"payload":{"website":"w","titel":"x"}},{"payload":{"website":"w"}},7])",
              "invalid type: integer `7`, expected struct SendPayload at line 1 column 70"),
  };
  // Each case must fail with exactly its message, and nothing may reach the server.
  check_failures(server, {"batch"}, cases, RunOptions{.env = env()});
}

TEST_F(BatchCommands, AFileThatCannotBeReadIsRefusedWithNothingSent) {
  const std::string folder_path = folder.home().string();
  const std::string missing = (folder.home() / "missing.json").string();
  // The byte \xE9 standing alone is not valid UTF-8. The file is refused as unreadable, before any
  // JSON parsing.
  const std::string not_utf8 = file("latin1.json", "[{\"payload\":{\"website\":\"caf\xE9\"}}]");
  // Using this regular file as a parent directory (regular + "/x") produces the "Not a directory"
  // case.
  const std::string regular = file("file.json", "[]");
  // Read failures have their own prefix, "Cannot read <path>: ", followed by the OS or decoder
  // reason. This keeps them apart from "Invalid JSON" errors.
  const auto unreadable = [](const std::string& path, const std::string& reason) {
    return FailureCase{.name = path, .args = {"--file", path}, .want = "Cannot read " + path + ": " + reason};
  };
  const std::vector<FailureCase> cases = {
      unreadable(missing, "No such file or directory"),
      unreadable(folder_path, "Is a directory"),
      unreadable(regular + "/x", "Not a directory"),
      unreadable(not_utf8, "stream did not contain valid UTF-8"),
      // Opens, but no byte of it can be read.
      unreadable("/proc/self/mem", "Input/output error"),
  };
  check_failures(server, {"batch"}, cases, RunOptions{.env = env()});
}

// Only the URL is set and the file does not exist. Getting "Not authenticated." rather than a read
// error shows the credential is checked before the file is opened.
TEST_F(BatchCommands, TheCredentialIsRequiredBeforeTheFileIsRead) {
  const RunResult r = run_in_process({"batch", "--file", (folder.home() / "missing.json").string()},
                                     RunOptions{.env = {{"VAXTEL_URL", server.url()}}});
  EXPECT_EQ(r.exit_code, 1) << r;
  // Only stderr's first line is compared; anything after it is not checked.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Not authenticated.");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(BatchCommands, PrintsTheSummaryOrReportsTheFailure) {
  const std::string route = "/api/batch";
  // Human mode prints size, processed and errors when present and non-null, and never prints
  // details or cache. --json prints all five members in a fixed order, absent ones as null,
  // indented by two, with keys inside details sorted. A 401 becomes "Not authenticated". Any other
  // failing status becomes "API error (<status> <reason>): " plus the message member or the raw
  // body. With --json that error goes to stdout as a compact object.
  const std::vector<GroupCase> cases = {
      {.name = "size only",
       .method = "POST",
       .route = route,
       .reply = R"({"size":3})",
       .want_err = "Batch sent\nResponse\n  Size: 3\n"},
      {.name = "an empty answer object",
       .method = "POST",
       .route = route,
       .reply = "{}",
       .want_err = "Batch sent\nResponse\n"},
      {.name = "errors absent or null is no failure; details and cache not shown",
       .method = "POST",
       .route = route,
       .reply = R"({"size":1,"errors":null,"details":["x"],"cache":"c","other":true})",
       .want_err = "Batch sent\nResponse\n  Size: 1\n"},
      {.name = "json, every member in order, absent ones null",
       .args = {"--json"},
       .method = "POST",
       .route = route,
       .reply = R"({"size":3})",
       .want_out = "{\n  \"size\": 3,\n  \"processed\": null,\n  \"errors\": null,\n  \"details\": null,\n"
                   "  \"cache\": null\n}\n"},
      {.name = "json, zero errors",
       .args = {"--json"},
       .method = "POST",
       .route = route,
       .reply = R"({"cache":"c","errors":0,"details":[{"b":1,"a":2}]})",
       .want_out = "{\n  \"size\": null,\n  \"processed\": null,\n  \"errors\": 0,\n  \"details\": [\n    {\n"
                   "      \"a\": 2,\n      \"b\": 1\n    }\n  ],\n  \"cache\": \"c\"\n}\n"},
      {.name = "refused",
       .method = "POST",
       .route = route,
       .status = 401,
       .reply = "{}",
       .want_err = "Not authenticated\n",
       .want_exit = 1},
      {.name = "server error",
       .method = "POST",
       .route = route,
       .status = 400,
       .reply = R"({"message":"unknown website"})",
       .want_err = "API error (400 Bad Request): unknown website\n",
       .want_exit = 1},
      {.name = "server error, json",
       .args = {"--json"},
       .method = "POST",
       .route = route,
       .status = 500,
       .reply = "busy",
       .want_out = "{\"error\":\"API error (500 Internal Server Error): busy\"}\n",
       .want_exit = 1},
      {.name = "an empty 2xx body",
       .method = "POST",
       .route = route,
       .want_err = "EOF while parsing a value at line 1 column 0\n",
       .want_exit = 1},
      {.name = "an answer that is no summary",
       .method = "POST",
       .route = route,
       .reply = R"({"size":"3"})",
       .want_err = "invalid type: string \"3\", expected i64 at line 1 column 11\n",
       .want_exit = 1},
  };
  // Every case sends the same one-item file. A case's own args, such as --json, come after `--file
  // path`.
  check_cases(server, {"batch", "--file", file("events.json", R"([{"payload":{"website":"w"}}])")}, cases,
              RunOptions{.env = env()});
}

// A batch the server answered with errors fails: in human mode with its summary and every
// detail, with --json with the one answer document and no error object after it.
TEST_F(BatchCommands, APartlyRefusedBatchFailsInBothModes) {
  // errors is 2 while the status is 200. The second detail holds the control character U+009B,
  // which must reach the terminal escaped, never raw.
  const std::string answer =
      R"({"size":3,"processed":1,"errors":2,"details":[{"index":1,"error":"no website"},"\u009b31m"],"cache":"c"})";
  const std::string path = file("events.json", R"([{"payload":{"website":"w"}}])");

  server.on("POST", "/api/batch").reply(200, answer);
  const RunResult human = batch(path);
  // The 200 status does not save the run: a non-zero errors count makes it exit 1. In human mode
  // all output goes to stderr.
  EXPECT_EQ(human.exit_code, 1) << human;
  EXPECT_EQ(human.out, "");
  // Each detail is printed as compact JSON on its own indented line, with object keys sorted
  // (error before index).
  EXPECT_EQ(human.err,
            "Batch sent with 2 error(s)\n"
            "Response\n"
            "  Size: 3\n"
            "  Processed: 1\n"
            "  Errors: 2\n"
            "  {\"error\":\"no website\",\"index\":1}\n"
            "  \"\\u009b31m\"\n");

  server.on("POST", "/api/batch").reply(200, answer);
  const RunResult json = batch(path, {"--json"});
  EXPECT_EQ(json.exit_code, 1) << json;
  // With --json the partly refused answer appears only on stdout, pretty-printed, with nothing on
  // stderr.
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out,
            "{\n  \"size\": 3,\n  \"processed\": 1,\n  \"errors\": 2,\n  \"details\": [\n    {\n"
            "      \"error\": \"no website\",\n      \"index\": 1\n    },\n    \"\\u009b31m\"\n  ],\n"
            "  \"cache\": \"c\"\n}\n");
  // Exactly one document: a second one after it would not be accepted.
  EXPECT_TRUE(nlohmann::json::accept(json.out));
}

TEST_F(BatchCommands, MembersThatAreNotSentAreNamedOnceBeforeTheRequest) {
  // Items are counted from 0. Item 1 brings extra and payload.titel; item 2 repeats both and adds
  // payload.nme; item 3 adds a name holding an ESC. Item 4 is positional, and its titel sits
  // inside data, so it is sent and not warned about.
  const std::string content = R"([{"payload":{"website":"w"}},)"
                              R"({"extra":1,"payload":{"website":"w","titel":"a"}},)"
                              R"({"payload":{"website":"w","titel":"b","nme":"c"},"extra":2},)"
                              R"({"payload":{"website":"w","ti\u001btel":"d","nme":"e"}},)"
                              R"(["event",["w",null,null,null,null,null,null,null,null,{"titel":1},null,null]]])";
  // Every unknown member is dropped from its item, leaving only website. The positional item keeps
  // its data object, where titel is ordinary content.
  const std::string body = R"([{"type":"event","payload":{"website":"w"}},{"type":"event","payload":{"website":"w"}},)"
                           R"({"type":"event","payload":{"website":"w"}},{"type":"event","payload":{"website":"w"}},)"
                           R"({"type":"event","payload":{"website":"w","data":{"titel":1}}}])";
  // One warning per distinct member, at the first item it appears in, so a name that repeats later
  // is not warned again. Control characters in names are shown escaped as \x1b.
  const std::string warnings =
      "warning: unknown member 'extra' in item 1 (and every later one) is not sent\n"
      "warning: unknown member 'payload.titel' in item 1 (and every later one) is not sent\n"
      "warning: unknown member 'payload.nme' in item 2 (and every later one) is not sent\n"
      "warning: unknown member 'payload.ti\\x1btel' in item 3 (and every later one) is not sent\n";
  const std::string path = file("events.json", content);

  // with_body makes this route match only the exact body above.
  server.on("POST", "/api/batch?").with_body(body).reply(200, k_answer);
  const RunResult human = batch(path);
  EXPECT_EQ(human.exit_code, 0) << human;
  EXPECT_EQ(human.err, warnings + k_sent);

  server.on("POST", "/api/batch?").with_body(body).reply(200, k_answer);
  const RunResult json = batch(path, {"--json"});
  EXPECT_EQ(json.exit_code, 0) << json;
  // Warnings stay on stderr even with --json, so stdout remains one JSON document.
  EXPECT_EQ(json.err, warnings);
  EXPECT_TRUE(nlohmann::json::accept(json.out));

  // Printed before the request: a failed one leaves them and its own report.
  server.on("POST", "/api/batch").reply(503, "down");
  const RunResult failed = batch(path);
  EXPECT_EQ(failed.exit_code, 1) << failed;
  // The warnings come before the API error, which shows they are printed before the request goes
  // out.
  EXPECT_EQ(failed.err, warnings + "API error (503 Service Unavailable): down\n");
}

}  // namespace
}  // namespace vaxtel::test
