// pixels: list, get, create, update and delete of tracking pixels.
#include "cli/commands/pixels.hpp"

namespace vaxtel::cli {

const Unit<PixelsCommand>& describe(tag<PixelsCommand>) {
  static const Sub<PixelsCommand> pixels = [] {
    Sub<PixelsCommand> declared("pixels", nullptr);
    declared.about("Tracking pixel management")
        .needs(k_needs_client)
        .pending_group();
    return declared;
  }();
  return pixels;
}

}  // namespace vaxtel::cli
