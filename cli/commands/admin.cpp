// admin: users, teams, websites and config.
#include "cli/commands/admin.hpp"

#include "api/admin.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Each list runner converts the record's page and page size with paging_of, sends one request, and
// lets show_list choose between JSON and the table. Each pair puts a column heading beside an
// answer field name.
Result<void, CliError> run_users(const AdminUsers& args, Context& ctx) {
  return ctx.show_list(api::admin_users(paging_of(args)), "Admin Users",
                       {{"ID", "id"}, {"Username", "username"}, {"Role", "role"}, {"Created", "createdAt"}});
}

Result<void, CliError> run_teams(const AdminTeams& args, Context& ctx) {
  return ctx.show_list(api::admin_teams(paging_of(args)), "Admin Teams",
                       {{"ID", "id"}, {"Name", "name"}, {"Created", "createdAt"}});
}

Result<void, CliError> run_websites(const AdminWebsites& args, Context& ctx) {
  return ctx.show_list(api::admin_websites(paging_of(args)), "Admin Websites",
                       {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain"}});
}

// The configuration is JSON in both modes; a person also gets its heading.
Result<void, CliError> run_config(const AdminConfig&, Context& ctx) {
  return ctx.show_json(api::server_config(), "Server Configuration");
}

// Declares a list subcommand with the shared page and page-size options bound to R's page and
// page_size members, so R must have both. Their defaults come from the record: 1 and 25.
template <class R>
Sub<R> paged(std::string name, Runner<R> run, std::string about) {
  Sub<R> list(std::move(name), run);
  list.about(std::move(about)).arg(page_opt(&R::page)).arg(page_size_opt(&R::page_size));
  return list;
}

}  // namespace

// The declaration is built once, by the lambda, on the first call, and every later call returns
// that same object.
const Unit<AdminCommand>& describe(tag<AdminCommand>) {
  // Every subcommand needs a credential, the configuration too, although its request
  // carries none.
  static const Group<AdminCommand> admin = [] {
    // The name is taken from command_name, so the header's constant and the declared name cannot
    // drift apart.
    Group<AdminCommand> declared(command_name(tag<AdminCommand>{}));
    // The need is set on the group, so no subcommand declares its own.
    declared.about("Admin operations")
        .needs(k_needs_client)
        .sub(paged<AdminUsers>("users", run_users, "Admin user management"))
        .sub(paged<AdminTeams>("teams", run_teams, "Admin team management"))
        .sub(paged<AdminWebsites>("websites", run_websites, "Admin website management"))
        .sub(Sub<AdminConfig>("config", run_config).about("Admin configuration"));
    return declared;
  }();
  return admin;
}

}  // namespace vaxtel::cli
