#pragma once
// links: list, get, create, update and delete of short links. Argument records and their
// declaration.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "api/links.hpp"
#include "cli/group.hpp"

namespace vaxtel::cli {

struct LinksList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const LinksList&) const = default;
};
struct LinksGet {
  std::string id;
  bool operator==(const LinksGet&) const = default;
};
// `link.url` is the link's target, from the subcommand's own --url: never the server URL,
// and never filled by it.
struct LinksCreate {
  api::CreateLinkRequest link;
  bool operator==(const LinksCreate&) const = default;
};
// `changes.url` is the new target, as in LinksCreate.
struct LinksUpdate {
  std::string id;
  api::UpdateLinkRequest changes;
  bool operator==(const LinksUpdate&) const = default;
};
struct LinksDelete {
  std::string id;
  bool operator==(const LinksDelete&) const = default;
};
using LinksCommand = std::variant<LinksList, LinksGet, LinksCreate, LinksUpdate, LinksDelete>;

// The declaration of `links` and its five subcommands.
const Unit<LinksCommand>& describe(tag<LinksCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<LinksCommand>) { return "links"; }

}  // namespace vaxtel::cli
