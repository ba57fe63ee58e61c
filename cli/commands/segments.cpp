// segments: list, get, create, update and delete.
#include "cli/commands/segments.hpp"

namespace vaxtel::cli {

const Unit<SegmentsCommand>& describe(tag<SegmentsCommand>) {
  static const Sub<SegmentsCommand> segments = [] {
    Sub<SegmentsCommand> declared("segments", nullptr);
    declared.about("Segment management")
        .needs(k_needs_website)
        .pending_group();
    return declared;
  }();
  return segments;
}

}  // namespace vaxtel::cli
