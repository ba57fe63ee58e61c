// reports: list, get, create, update, delete and the nine report runners.
#include "cli/commands/reports.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_pending(const ReportsCommand&, Context&) { return not_available("reports"); }

}  // namespace

const Unit<ReportsCommand>& describe(tag<ReportsCommand>) {
  static const Sub<ReportsCommand> reports = [] {
    Sub<ReportsCommand> declared("reports", run_pending);
    declared.about("Report management and generation")
        .needs(k_needs_website)
        .pending_group();
    return declared;
  }();
  return reports;
}

}  // namespace vaxtel::cli
