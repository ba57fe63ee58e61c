#pragma once
// share: list, create, get and delete of public share links. Argument records and their
// declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/group.hpp"

namespace vaxtel::cli {

struct ShareList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const ShareList&) const = default;
};
struct ShareCreate {
  std::string name;
  bool operator==(const ShareCreate&) const = default;
};
// `share_id` is the link's slug.
struct ShareGet {
  std::string share_id;
  bool operator==(const ShareGet&) const = default;
};
// `id` is the link's id (not the slug); the command refuses to revoke without `yes`.
struct ShareDelete {
  std::string id;
  bool yes = false;
  bool operator==(const ShareDelete&) const = default;
};
using ShareCommand = std::variant<ShareList, ShareCreate, ShareGet, ShareDelete>;

// The declaration of `share` and its four subcommands.
const Unit<ShareCommand>& describe(tag<ShareCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<ShareCommand>) { return "share"; }

}  // namespace vaxtel::cli
