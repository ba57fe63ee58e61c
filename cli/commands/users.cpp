// users: list, get, create, update, delete, websites and teams.
#include "cli/commands/users.hpp"

#include <utility>

#include "api/admin.hpp"
#include "api/users.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// The admin listing takes paging and an optional search text passed as given.
Result<void, CliError> run_list(const UsersList& args, Context& ctx) {
  return ctx.show_list(api::admin_users(paging_of(args), args.search), "Users",
                       {{"ID", "id"}, {"Username", "username"}, {"Role", "role"}});
}

Result<void, CliError> run_get(const UsersGet& args, Context& ctx) {
  // Created is the only field marked text_if_given.
  return ctx.show_object(
      api::user(args.id), "User",
      {{"ID", "id"}, {"Username", "username"}, {"Role", "role"}, {"Created", "createdAt", MemberRule::text_if_given}});
}

Result<void, CliError> run_create(const UsersCreate& args, Context& ctx) {
  // role defaults to "user" in the record; username and password are required by the declaration.
  const api::UserFields fields{.username = args.username, .password = args.password, .role = args.role};
  return ctx.show_change(api::create_user(fields), "User created", {{"ID", "id"}, {"Username", "username"}});
}

Result<void, CliError> run_update(const UsersUpdate& args, Context& ctx) {
  // Every field is an optional, so an update may name any subset of username, password and role.
  const api::UserFields changes{.username = args.username, .password = args.password, .role = args.role};
  return ctx.show_change(api::update_user(args.id, changes), "User updated", {{"ID", "id"}});
}

Result<void, CliError> run_delete(const UsersDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_user(args.id), "User {} deleted", args.id);
}

Result<void, CliError> run_websites(const UsersWebsites& args, Context& ctx) {
  // Both per-user lists page their requests; paging_of reads the record's page and page_size.
  return ctx.show_list(api::user_websites(args.id, paging_of(args)), "User Websites",
                       {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain"}});
}

Result<void, CliError> run_teams(const UsersTeams& args, Context& ctx) {
  return ctx.show_list(api::user_teams(args.id, paging_of(args)), "User Teams", {{"ID", "id"}, {"Name", "name"}});
}

// A subcommand whose first argument is the user's id.
template <class R>
Sub<R> by_id(std::string name, Runner<R> run, std::string about) {
  // Name and about are moved into sub_with_id, which gets "User ID" as the id's help text.
  return sub_with_id(std::move(name), run, std::move(about), "User ID");
}

// A user's list: `--page` without a short form.
template <class R>
Sub<R> paged_by_id(std::string name, Runner<R> run, std::string about) {
  // The two page options are added after the id argument, on the same Sub that is returned.
  Sub<R> sub = by_id<R>(std::move(name), run, std::move(about));
  sub.arg(page_opt(&R::page)).arg(page_size_opt(&R::page_size));
  return sub;
}

}  // namespace

const Unit<UsersCommand>& describe(tag<UsersCommand>) {
  // Built once by the lambda on the first call; every call returns the same static declaration.
  static const Group<UsersCommand> users = [] {
    Group<UsersCommand> declared(command_name(tag<UsersCommand>{}));
    // needs(k_needs_client) covers the whole group; only list gives --page the short form -p, and
    // the password option is marked secret in both create and update.
    declared.about("User management (admin)")
        .needs(k_needs_client)
        .sub(Sub<UsersList>("list", run_list)
                 .about("List all users (requires admin role)")
                 .arg(opt("search", &UsersList::search))
                 .arg(page_opt(&UsersList::page).short_name('p'))
                 .arg(page_size_opt(&UsersList::page_size)))
        .sub(by_id<UsersGet>("get", run_get, "Get user details"))
        .sub(Sub<UsersCreate>("create", run_create)
                 .about("Create a new user")
                 .arg(opt("username", &UsersCreate::username).required())
                 .arg(opt("password", &UsersCreate::password).required().secret())
                 .arg(opt("role", &UsersCreate::role).help("Role: admin or user")))
        .sub(by_id<UsersUpdate>("update", run_update, "Update a user")
                 .arg(opt("username", &UsersUpdate::username))
                 .arg(opt("password", &UsersUpdate::password).secret())
                 .arg(opt("role", &UsersUpdate::role)))
        .sub(by_id<UsersDelete>("delete", run_delete, "Delete a user"))
        .sub(paged_by_id<UsersWebsites>("websites", run_websites, "List websites for a user"))
        .sub(paged_by_id<UsersTeams>("teams", run_teams, "List teams for a user"));
    return declared;
  }();
  return users;
}

}  // namespace vaxtel::cli
