// Tests of value arguments: literal text, "@path" files and "@-" standard input.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/value_args.hpp"

namespace vaxtel::cli {
namespace {

namespace fs = std::filesystem;

// Runs each case in a fresh folder so relative "@path" values resolve inside it.
class ValueArgsTest : public ::testing::Test {
 protected:
  // SetUp records the working folder, creates a folder for this process under the system temporary
  // directory and moves into it, so every relative path a case writes or names ends up inside that
  // folder.
  void SetUp() override {
    m_previous = fs::current_path();
    // The process id in the name keeps two test processes that run at the same time from sharing
    // one folder.
    m_dir = fs::temp_directory_path() / ("vaxtel-value-args-" + std::to_string(::getpid()));
    // Clearing the folder first removes anything left by a run that stopped before TearDown, so
    // each test starts with no files.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::current_path(m_dir);
  }
  void TearDown() override {
    // Moving back out before removing the folder keeps later tests from running inside a directory
    // that no longer exists.
    fs::current_path(m_previous);
    fs::remove_all(m_dir);
  }
  // Binary mode keeps bytes such as "\xFF" and the byte-order mark exactly as given. The unnamed
  // stream is flushed and closed at the end of the statement, so the file is complete before any
  // case reads it.
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path m_previous;
  fs::path m_dir;
};

// One row of the table. stdin_text fills the stream passed as standard input, which only the "@-"
// cases read.
struct Case {
  std::string name;
  std::string value;
  std::string stdin_text;
  std::string want;  // the document, or the error text when want_error
  // When set, the row is checked against error().text instead of the value that was read.
  bool want_error = false;
};

TEST_F(ValueArgsTest, ReadsLiteralFileOrStandardInput) {
  write("body.json", "{\"a\":1}\n");
  // The files "@x" and "-x" have names that begin with the characters that carry meaning in a
  // value, for the "@@x" and "@-x" rows.
  write("@x", "at-file");
  write("-x", "dash-file");
  // The last byte makes the content invalid UTF-8, so reading this file must fail, as the "file
  // not UTF-8" row expects.
  write("bad.bin", "ok\xFF");
  write("bom.json", "\xEF\xBB\xBF{}");
  // A directory has to be reported as a read error, not read as empty text.
  fs::create_directory("folder");

  // Only a leading "@" selects a file and "@-" alone selects standard input. Everything after the
  // first "@" is the path, so "@@x" and "@-x" name files. Literal text is returned unchecked,
  // including invalid UTF-8, while file and standard-input content must be valid UTF-8. The empty
  // value is literal text and leaves "unused" unread.
  const std::vector<Case> cases = {
      {"empty value", "", "unused", ""},
      {"literal JSON", "{\"email\":\"a@b.c\"}", "", "{\"email\":\"a@b.c\"}"},
      {"file keeps its final newline", "@body.json", "", "{\"a\":1}\n"},
      {"byte-order mark is kept", "@bom.json", "", "\xEF\xBB\xBF{}"},
      {"@@x names the file @x", "@@x", "", "at-file"},
      {"@-x names the file -x", "@-x", "stdin", "dash-file"},
      {"@- reads standard input whole", "@-", "line1\nline2\n", "line1\nline2\n"},
      {"@- with empty input", "@-", "", ""},
      {"literal that isn't valid UTF-8 is not checked", "caf\xE9", "", "caf\xE9"},
      {"@ alone names the empty path", "@", "", "Cannot read : No such file or directory", true},
      {"missing file", "@nope.json", "", "Cannot read nope.json: No such file or directory", true},
      {"folder", "@folder", "", "Cannot read folder: Is a directory", true},
      {"file not UTF-8", "@bad.bin", "", "Cannot read bad.bin: stream did not contain valid UTF-8", true},
      {"stdin not UTF-8", "@-", "\xC3", "Cannot read stdin: stream did not contain valid UTF-8", true},
  };
  for (const auto& c : cases) {
    // Labels any failure in this iteration with the row's name.
    SCOPED_TRACE(c.name);
    // Each case gets a new stream, so the read position left by one case cannot affect the next.
    std::istringstream in(c.stdin_text);
    const auto got = read_value_arg(c.value, in);
    // ASSERT_EQ returns from the whole test on a mismatch, before the next line could dereference
    // a result that holds an error.
    ASSERT_EQ(got.ok(), !c.want_error);
    EXPECT_EQ(c.want_error ? got.error().text : *got, c.want);
  }
}

TEST_F(ValueArgsTest, ReadsLargeStandardInputWhole) {
  std::string big;
  // Each line is 13 bytes: ten digits, a two-byte UTF-8 sequence and a newline. 20000 lines make
  // 260000 bytes, so a reader that stopped after its first chunk, or split a multi-byte sequence
  // at a chunk edge, would fail the comparison.
  for (int i = 0; i < 20000; ++i) big += "0123456789\xC3\xA9\n";
  std::istringstream in(big);
  const auto got = read_value_arg("@-", in);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, big);
}

// Gives `data`, then fails as a read error does on the process's standard input.
class FailingAfter : public std::streambuf {
 public:
  explicit FailingAfter(std::string data) : m_data(std::move(data)) {
    // The whole string becomes the get area. Once it is used up, the stream calls underflow for
    // more.
    setg(m_data.data(), m_data.data(), m_data.data() + m_data.size());
  }

 protected:
  // Throwing, instead of returning eof, makes the stream see a failure and not an end of input.
  // Because the stream's exceptions include badbit, the istream rethrows this system_error, and
  // the reader must report it instead of returning the partial text.
  int_type underflow() override { throw std::system_error(EIO, std::generic_category()); }

 private:
  // Owns the bytes that the get pointers point into, so it has to live as long as the buffer is
  // read.
  std::string m_data;
};

TEST_F(ValueArgsTest, AReadErrorPartWayIsReportedNotCutShort) {
  // Truncated JSON. If the error were dropped, the reader would return this text as if it were the
  // whole input.
  FailingAfter buffer("{\"a\": [1, 2");
  std::istream in(&buffer);
  in.exceptions(std::ios::badbit);
  const auto got = read_value_arg("@-", in);
  // If the read wrongly succeeds, the partial value is printed with the failure.
  ASSERT_FALSE(got.ok()) << *got;
  EXPECT_EQ(got.error().text, "Cannot read stdin: Input/output error");
}

TEST_F(ValueArgsTest, AbsolutePathIsUsedAsGiven) {
  write(m_dir / "doc.txt", "abs");
  std::istringstream in;
  std::string arg = "@";
  arg += (m_dir / "doc.txt").string();  // not "@" + path: g++ 12 warns falsely on that form
  const auto got = read_value_arg(arg, in);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "abs");
}

TEST_F(ValueArgsTest, JsonBodiesAreExactlyOneValue) {
  write("body.json", "{\"b\":1,\"a\":[true]}\n");
  write("bom.json", "\xEF\xBB\xBF{}");
  // 128 nested arrays, one level past the limit. deepest_allowed, with 127 levels, is the largest
  // input that parses, and the "128 levels" row fails at column 128, the last opening bracket.
  std::string deep;
  for (int i = 0; i < 128; ++i) deep += '[';
  for (int i = 0; i < 128; ++i) deep += ']';
  std::string deepest_allowed;
  for (int i = 0; i < 127; ++i) deepest_allowed += '[';
  for (int i = 0; i < 127; ++i) deepest_allowed += ']';
  struct JsonCase {
    std::string name;
    std::string value;
    std::string stdin_text;
    std::string want;  // the value as compact JSON, or the error text
  };
  // Surrounding white space is allowed and keys come out sorted. A byte-order mark is rejected
  // here even though read_value_arg keeps it. Duplicate names, trailing text and a second value
  // are rejected. A read error keeps its own text without the caller's prefix.
  const std::vector<JsonCase> cases = {
      {"object", R"( {"z":1,"a":"x"} )", "", R"({"a":"x","z":1})"},
      {"array", "[1,2]", "", "[1,2]"},
      {"scalar", "7", "", "7"},
      {"null", "null", "", "null"},
      {"from a file", "@body.json", "", R"({"a":[true],"b":1})"},
      {"from standard input", "@-", "\"text\"\n", "\"text\""},
      {"127 levels", deepest_allowed, "", deepest_allowed},
      {"empty text", "", "", "Invalid JSON body: EOF while parsing a value at line 1 column 0"},
      {"empty standard input", "@-", "", "Invalid JSON body: EOF while parsing a value at line 1 column 0"},
      {"white space only", " \n", "", "Invalid JSON body: EOF while parsing a value at line 2 column 0"},
      {"trailing text", "{} x", "", "Invalid JSON body: trailing characters at line 1 column 4"},
      {"two values", "1 2", "", "Invalid JSON body: trailing characters at line 1 column 3"},
      {"byte-order mark", "@bom.json", "", "Invalid JSON body: expected value at line 1 column 1"},
      {"name given twice", R"({"a":1,"a":2})", "", "Invalid JSON body: duplicate field `a` at line 1 column 10"},
      {"128 levels", deep, "", "Invalid JSON body: recursion limit exceeded at line 1 column 128"},
      {"missing file", "@nope.json", "", "Cannot read nope.json: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.stdin_text);
    // The second argument is put in front of parse errors only, as the "missing file" row shows.
    auto got = read_json_arg(c.value, "Invalid JSON body: ", in);
    // dump() with no indent gives the compact form the rows expect.
    EXPECT_EQ(got ? got->dump() : got.error().text, c.want);
  }
  std::istringstream none;
  // A different prefix shows that the heading of the message comes from the caller. "[" alone
  // fails while parsing a list at column 1.
  auto board = read_json_arg("[", "Invalid board JSON: ", none);
  ASSERT_FALSE(board);
  EXPECT_EQ(board.error().text, "Invalid board JSON: EOF while parsing a list at line 1 column 1");
}

}  // namespace
}  // namespace vaxtel::cli
