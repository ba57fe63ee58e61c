// reports: list, get, create, update, delete and the nine report runners.
#include "cli/commands/reports.hpp"

namespace vaxtel::cli {

const Unit<ReportsCommand>& describe(tag<ReportsCommand>) {
  static const Sub<ReportsCommand> reports = [] {
    Sub<ReportsCommand> declared("reports", nullptr);
    declared.about("Report management and generation")
        .needs(k_needs_website)
        .pending_group();
    return declared;
  }();
  return reports;
}

}  // namespace vaxtel::cli
