// boards: list, get, components, scaffold, create, update and delete.
#include "cli/commands/boards.hpp"

namespace vaxtel::cli {

const Unit<BoardsCommand>& describe(tag<BoardsCommand>) {
  static const Sub<BoardsCommand> boards = [] {
    Sub<BoardsCommand> declared("boards", nullptr);
    declared.about("Custom dashboards (boards) \xE2\x80\x94 list, build, and discover widgets")
        .after_help(
            "Examples:\n"
            "  vaxtel boards list\n"
            "  vaxtel boards components                 # discover the available widgets\n"
            "  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > b.json\n"
            "  vaxtel boards create --body @b.json\n")
        // The website id is optional for every subcommand.
        .needs({.client = Need::yes, .website = Need::optional})
        .pending_group();
    return declared;
  }();
  return boards;
}

}  // namespace vaxtel::cli
