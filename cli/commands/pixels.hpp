#pragma once
// pixels: list, get, create, update and delete of tracking pixels. Argument records and
// their declaration.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "api/pixels.hpp"
#include "cli/group.hpp"

namespace vaxtel::cli {

struct PixelsList {
  std::int64_t page = 1;
  std::int64_t page_size = 25;
  bool operator==(const PixelsList&) const = default;
};
struct PixelsGet {
  std::string id;
  bool operator==(const PixelsGet&) const = default;
};
struct PixelsCreate {
  api::CreatePixelRequest pixel;
  bool operator==(const PixelsCreate&) const = default;
};
struct PixelsUpdate {
  std::string id;
  api::UpdatePixelRequest changes;
  bool operator==(const PixelsUpdate&) const = default;
};
struct PixelsDelete {
  std::string id;
  bool operator==(const PixelsDelete&) const = default;
};
using PixelsCommand = std::variant<PixelsList, PixelsGet, PixelsCreate, PixelsUpdate, PixelsDelete>;

// The declaration of `pixels` and its five subcommands.
const Unit<PixelsCommand>& describe(tag<PixelsCommand>);
// Its name on the command line, which its declaration takes from here.
constexpr std::string_view command_name(tag<PixelsCommand>) { return "pixels"; }

}  // namespace vaxtel::cli
