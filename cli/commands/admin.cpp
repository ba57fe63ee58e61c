// admin: users, teams, websites and config.
#include "cli/commands/admin.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

namespace {

template <class R>
Result<void, CliError> run_pending(const R&, Context&) {
  return not_available("admin");
}

template <class R>
Sub<R> paged(std::string name, std::string about) {
  Sub<R> list(std::move(name), run_pending<R>);
  list.about(std::move(about)).arg(page_opt(&R::page)).arg(page_size_opt(&R::page_size));
  return list;
}

Group<AdminCommand> declare() {
  Group<AdminCommand> admin("admin");
  admin.about("Admin operations")
      .needs(k_needs_client)
      .sub(paged<AdminUsers>("users", "Admin user management"))
      .sub(paged<AdminTeams>("teams", "Admin team management"))
      .sub(paged<AdminWebsites>("websites", "Admin website management"))
      .sub(Sub<AdminConfig>("config", run_pending<AdminConfig>).about("Admin configuration"));
  return admin;
}

}  // namespace

const Unit<AdminCommand>& describe(tag<AdminCommand>) {
  static const Group<AdminCommand> admin = declare();
  return admin;
}

}  // namespace vaxtel::cli
