#pragma once
// websites: list, get, create, update, delete, reset, transfer, export and reports.
// Argument records, their declaration, and the export's writer.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"
#include "cli/output.hpp"

namespace vaxtel::cli {

struct WebsitesList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  std::optional<std::string> query;
  std::optional<std::string> order_by;
  bool operator==(const WebsitesList&) const = default;
};
struct WebsitesGet {
  std::string id;
  bool operator==(const WebsitesGet&) const = default;
};
struct WebsitesCreate {
  std::string name;
  std::string domain;
  std::optional<std::string> share_id;
  std::optional<std::string> team_id;
  bool operator==(const WebsitesCreate&) const = default;
};
struct WebsitesUpdate {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> domain;
  std::optional<std::string> share_id;
  bool operator==(const WebsitesUpdate&) const = default;
};
struct WebsitesDelete {
  std::string id;
  bool operator==(const WebsitesDelete&) const = default;
};
struct WebsitesReset {
  std::string id;
  bool yes = false;
  bool operator==(const WebsitesReset&) const = default;
};
struct WebsitesTransfer {
  std::string id;
  std::optional<std::string> user_id;
  std::optional<std::string> team_id;
  bool operator==(const WebsitesTransfer&) const = default;
};
struct WebsitesExport {
  std::string id;
  std::optional<std::string> start;
  std::optional<std::string> end;
  bool operator==(const WebsitesExport&) const = default;
};
struct WebsitesReports {
  std::string id;
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const WebsitesReports&) const = default;
};
using WebsitesCommand = std::variant<WebsitesList, WebsitesGet, WebsitesCreate, WebsitesUpdate, WebsitesDelete,
                                     WebsitesReset, WebsitesTransfer, WebsitesExport, WebsitesReports>;

// The declaration of `websites` and its nine subcommands.
const Unit<WebsitesCommand>& describe(tag<WebsitesCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<WebsitesCommand>) { return "websites"; }

// Writes the archive whose base64 text is `zip` to `out` and flushes it: the whole text is
// checked first, so a bad one writes nothing, then decoded and written a block at a time.
// Fails with "Failed to decode export data: {}" and the check's message (see base64.hpp),
// or, when `out` does not take every byte, "Failed to write export: {}" with the system's
// reason.
Result<void, CliError> write_export(std::string_view zip, TextOut out);

}  // namespace vaxtel::cli
