// links: list, get, create, update and delete of short links.
#include "cli/commands/links.hpp"

namespace vaxtel::cli {

const Unit<LinksCommand>& describe(tag<LinksCommand>) {
  static const Sub<LinksCommand> links = [] {
    Sub<LinksCommand> declared("links", nullptr);
    declared.about("Short link management")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return links;
}

}  // namespace vaxtel::cli
