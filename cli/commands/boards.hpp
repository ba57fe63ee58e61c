#pragma once
// boards: list, get, components, scaffold, create, update and delete. Argument records and
// their declaration, the widget catalogue the client carries (the server offers none), and
// the steps a board document passes before it is sent.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/error.hpp"
#include "cli/group.hpp"

namespace vaxtel::cli {

struct BoardsList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  std::optional<std::string> query;
  bool operator==(const BoardsList&) const = default;
};
struct BoardsGet {
  std::string id;
  bool operator==(const BoardsGet&) const = default;
};
struct BoardsComponents {
  std::optional<std::string> component_type;
  bool operator==(const BoardsComponents&) const = default;
};
struct BoardsScaffold {
  std::optional<std::string> with;  // comma-separated widget types, split by the command
  std::optional<std::string> name;
  bool operator==(const BoardsScaffold&) const = default;
};
// `body` is the option as typed: a document, "@path" or "@-", read when the command runs.
struct BoardsCreate {
  std::string body;
  bool no_validate = false;
  bool operator==(const BoardsCreate&) const = default;
};
struct BoardsUpdate {
  std::string id;
  std::string body;
  bool no_validate = false;
  bool operator==(const BoardsUpdate&) const = default;
};
struct BoardsDelete {
  std::string id;
  bool yes = false;
  bool operator==(const BoardsDelete&) const = default;
};
using BoardsCommand =
    std::variant<BoardsList, BoardsGet, BoardsComponents, BoardsScaffold, BoardsCreate, BoardsUpdate, BoardsDelete>;

// The declaration of `boards` and its seven subcommands. The five that talk to the server
// print headings, field lines and tables or, with --json, the answer; `components` lists
// the widget catalogue and `scaffold` prints a starter document, both without a server.
// create and update read, complete and check their document before anything is sent.
const Unit<BoardsCommand>& describe(tag<BoardsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<BoardsCommand>) { return "boards"; }

// One setting of a widget: a "select" among `options`, or free "textarea" text (no
// options). `default_value` is what a starter document gives it, always a text.
struct WidgetProp {
  std::string_view name;
  std::string_view kind;
  std::span<const std::string_view> options;
  std::string_view default_value;
};

// One widget type a board can place.
struct WidgetSpec {
  std::string_view type;  // as a board document's component names it
  std::string_view title;
  std::string_view category;
  std::string_view description;
  std::span<const WidgetProp> props;
  bool website_only = false;
};

// The seven widget types, in listing order. Constant for the whole run.
extern const std::array<WidgetSpec, 7> widget_catalog;

// The catalogue entry whose type is exactly `type` (no trimming, no case folding), or null.
const WidgetSpec* find_widget(std::string_view type);

// `widget` as a JSON object: "type", "name" (its title), "category", "description",
// "websiteOnly" and "props" (an array of {"name", "kind", "options", "default"}, empty when
// the widget has none).
nlohmann::json widget_to_json(const WidgetSpec& widget);

// The `--body` option read as read_value_arg reads it (from `in` for "@-") and parsed as
// exactly one JSON value. Fails with read_value_arg's message, or "Invalid board JSON: "
// and the reader's description.
Result<nlohmann::json, CliError> parse_board_body(std::string_view body, std::istream& in);

// Gives an object without a "description" member an empty one; anything else is left as it
// is.
void ensure_board_description(nlohmann::json& document);

// Checks each component placed at parameters.rows[i].columns[j].component against the
// catalogue, row by row, and fails (Other) at the first fault with its message: a
// component without a string "type", a type the catalogue lacks, or a MetricsTable whose
// props.type is neither null nor a metric type (aliases allowed). Parts of the document
// that do not have the expected shape are skipped. The document is not changed.
Result<void, CliError> validate_board(const nlohmann::json& document);

// The widget names of a `--with` text: cut at every ",", each part trimmed of Unicode
// white space at both ends, empty parts skipped; order and duplicates kept.
std::vector<std::string> split_component_list(std::string_view text);

}  // namespace vaxtel::cli
