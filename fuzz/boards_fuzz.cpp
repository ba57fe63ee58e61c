// The board document steps on any body text: the strict parse, the description step and
// the component checks end in a document or a message; the checks never change the
// document; a `--with` list splits into trimmed, non-empty names without commas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/commands/boards.hpp"

namespace {

bool edge_is_blank(const std::string& name) {
  // The ASCII and Latin-1 blanks are enough to catch an untrimmed edge; the longer ones
  // start with bytes no name can end in after a correct trim.
  const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  return blank(static_cast<unsigned char>(name.front())) || blank(static_cast<unsigned char>(name.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vaxtel::cli;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const std::string& name : split_component_list(text)) {
    if (name.empty() || name.find(',') != std::string::npos || edge_is_blank(name)) std::abort();
  }
  (void)find_widget(text);

  // A leading "@" names a file, not opened here; "@-" reads the same text from standard
  // input, which is stricter only about UTF-8.
  if (text.starts_with('@')) return 0;
  std::istringstream nothing;
  std::istringstream in{std::string(text)};
  auto direct = parse_board_body(text, nothing);
  auto piped = parse_board_body("@-", in);
  if (!direct && piped) std::abort();
  if (direct && piped && *direct != *piped) std::abort();
  if (!direct) return 0;
  nlohmann::json document = std::move(*direct);
  ensure_board_description(document);
  if (document.is_object() && !document.contains("description")) std::abort();
  const nlohmann::json before = document;
  (void)validate_board(document);
  if (document != before) std::abort();
  return 0;
}
