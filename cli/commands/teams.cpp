// teams: list, get, create, update, delete, join, websites, links, pixels, and the members
// of a team under `teams users`.
#include "cli/commands/teams.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "api/teams.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// paging_of takes page and page_size from the record, and query is passed as given, absent when -q
// was not used; each pair names a column heading and the answer member read into it.
Result<void, CliError> run_list(const TeamsList& args, Context& ctx) {
  return ctx.show_list(api::teams({paging_of(args), args.query}), "Teams",
                       {{"ID", "id"}, {"Name", "name"}, {"Created", "createdAt"}});
}

Result<void, CliError> run_get(const TeamsGet& args, Context& ctx) {
  return ctx.show_object(api::team(args.id), "Team",
                         {{"ID", "id"},
                          {"Name", "name"},
                          {"Access Code", "accessCode", MemberRule::text_if_given},
                          {"Created", "createdAt", MemberRule::text_if_given}});
}

Result<void, CliError> run_create(const TeamsCreate& args, Context& ctx) {
  return ctx.show_change(api::create_team(args.name), "Team created", {{"ID", "id"}, {"Name", "name"}});
}

Result<void, CliError> run_update(const TeamsUpdate& args, Context& ctx) {
  // Both members are optionals copied from the record, so either or both are absent when --name or
  // --access_code was left out.
  const api::TeamFields changes{.name = args.name, .access_code = args.access_code};
  return ctx.show_change(api::update_team(args.id, changes), "Team updated", {{"ID", "id"}});
}

Result<void, CliError> run_delete(const TeamsDelete& args, Context& ctx) {
  // The id is passed beside the message with its single {}, as in "Team 3 deleted" for id 3.
  return ctx.show_deletion(api::delete_team(args.id), "Team {} deleted", args.id);
}

Result<void, CliError> run_join(const TeamsJoin& args, Context& ctx) {
  // join has no fixed field list: the lambda receives the Output and the answer as JSON, prints a
  // success line, then prints the whole answer through print_value.
  return ctx.show(api::join_team(args.access_code), [](Output& out, const json& answer) {
    out.print_success("Joined team");
    out.print_value(answer);
  });
}

Result<void, CliError> run_websites(const TeamsWebsites& args, Context& ctx) {
  // Only websites pages its request; links and pixels pass the team id alone, as their records
  // have no page members.
  return ctx.show_list(api::team_websites(args.id, paging_of(args)), "Team Websites",
                       {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain"}});
}

Result<void, CliError> run_links(const TeamsLinks& args, Context& ctx) {
  return ctx.show_list(api::team_links(args.id), "Team Links", {{"ID", "id"}, {"URL", "url"}, {"Slug", "slug"}});
}

Result<void, CliError> run_pixels(const TeamsPixels& args, Context& ctx) {
  return ctx.show_list(api::team_pixels(args.id), "Team Pixels", {{"ID", "id"}, {"Name", "name"}});
}

// The user name inside a member's "user" object.
std::string member_username(const json& member) {
  // A row that is not a JSON object gives the placeholder "-" before any lookup is tried.
  if (!member.is_object()) return "-";
  const auto user = member.find("user");
  // A missing "user" member also gives "-"; otherwise the username is read with MemberRule::text
  // and dereferenced, so {"user":{"username":"admin"}} gives "admin".
  return user == member.end() ? "-" : *member_text(*user, "username", MemberRule::text);
}

Result<void, CliError> run_members(const TeamUsersList& args, Context& ctx) {
  // Username sits inside the nested "user" object, so its column gets a text function,
  // member_username, through designated initializers instead of a member name; the other two
  // columns read top-level members.
  return ctx.show_list(api::team_members(args.team_id, paging_of(args)), "Team Users",
                       {{"User ID", "userId"}, {"Role", "role"}, {.label = "Username", .text = member_username}});
}

Result<void, CliError> run_member(const TeamUsersGet& args, Context& ctx) {
  return ctx.show_object(api::team_member(args.team_id, args.user_id), "Team User",
                         {{"User ID", "userId"}, {"Role", "role"}});
}

Result<void, CliError> run_add_member(const TeamUsersAdd& args, Context& ctx) {
  // No fields are listed, so only the message is shown; the two ids fill its {} in order, giving
  // "User 7 added to team 3". role stays "member" unless --role was given.
  return ctx.show_change(api::add_team_member(args.team_id, args.user_id, args.role), "User {} added to team {}", {},
                         {args.user_id, args.team_id});
}

Result<void, CliError> run_update_member(const TeamUsersUpdate& args, Context& ctx) {
  // Here the second {} takes the role, not the team: user 7 set to admin reads "User 7 role
  // updated to admin"; --role is required for update.
  return ctx.show_change(api::update_team_member(args.team_id, args.user_id, args.role), "User {} role updated to {}",
                         {}, {args.user_id, args.role});
}

// The result names the team and the user, not one id.
Result<void, CliError> run_remove_member(const TeamUsersRemove& args, Context& ctx) {
  // show_done gets the request, the result object member_removal_result builds from both ids, and
  // the message; user_id precedes team_id to match the message's order.
  return ctx.show_done(api::remove_team_member(args.team_id, args.user_id),
                       member_removal_result(args.team_id, args.user_id), "User {} removed from team {}",
                       {args.user_id, args.team_id});
}

// Shared by all five member subcommands: R must have a team_id member, and the option is declared
// required with its help text.
template <class R>
Field<R> team_id_opt() {
  return opt("team_id", &R::team_id).required().help("Team ID");
}
template <class R>
Field<R> user_id_opt() {
  return opt("user_id", &R::user_id).required().help("User ID");
}

Group<TeamUsersCommand> declare_members() {
  Group<TeamUsersCommand> users("users");
  // The group is named "users" and becomes the last subcommand of teams, so its commands run as
  // `teams users list` and so on; list pages, and add's --role is optional while update's is
  // required.
  users.about("Team user management")
      .sub(Sub<TeamUsersList>("list", run_members)
               .about("List team members")
               .arg(team_id_opt<TeamUsersList>())
               .arg(page_opt(&TeamUsersList::page))
               .arg(page_size_opt(&TeamUsersList::page_size)))
      .sub(Sub<TeamUsersGet>("get", run_member)
               .about("Get team member details")
               .arg(team_id_opt<TeamUsersGet>())
               .arg(user_id_opt<TeamUsersGet>()))
      .sub(Sub<TeamUsersAdd>("add", run_add_member)
               .about("Add a user to a team")
               .arg(team_id_opt<TeamUsersAdd>())
               .arg(user_id_opt<TeamUsersAdd>())
               .arg(opt("role", &TeamUsersAdd::role).help("Role (member, admin)")))
      .sub(Sub<TeamUsersUpdate>("update", run_update_member)
               .about("Update a team member's role")
               .arg(team_id_opt<TeamUsersUpdate>())
               .arg(user_id_opt<TeamUsersUpdate>())
               .arg(opt("role", &TeamUsersUpdate::role).required().help("New role")))
      .sub(Sub<TeamUsersRemove>("remove", run_remove_member)
               .about("Remove a user from a team")
               .arg(team_id_opt<TeamUsersRemove>())
               .arg(user_id_opt<TeamUsersRemove>()));
  return users;
}

// A subcommand whose first argument is the team's id.
template <class R>
Sub<R> by_id(std::string name, Runner<R> run, std::string about) {
  // Name and about text are moved into sub_with_id, which gets "Team ID" as the help for the id
  // argument.
  return sub_with_id(std::move(name), run, std::move(about), "Team ID");
}

}  // namespace

const Unit<TeamsCommand>& describe(tag<TeamsCommand>) {
  // The declaration is built once, by the lambda initializing this function-local static on the
  // first call; C++ runs that initialization once even with concurrent callers, and every call
  // returns the same object.
  static const Group<TeamsCommand> teams = [] {
    Group<TeamsCommand> declared(command_name(tag<TeamsCommand>{}));
    // needs(k_needs_client) is set once on the group, not per subcommand; both access code options
    // are marked secret, and -q is the only short form declared here.
    declared.about("Team management")
        .needs(k_needs_client)
        .sub(Sub<TeamsList>("list", run_list)
                 .about("List teams")
                 .arg(page_opt(&TeamsList::page))
                 .arg(page_size_opt(&TeamsList::page_size))
                 .arg(opt("query", &TeamsList::query).short_name('q')))
        .sub(by_id<TeamsGet>("get", run_get, "Get team details"))
        .sub(Sub<TeamsCreate>("create", run_create)
                 .about("Create a new team")
                 .arg(opt("name", &TeamsCreate::name).required()))
        .sub(by_id<TeamsUpdate>("update", run_update, "Update a team")
                 .arg(opt("name", &TeamsUpdate::name))
                 .arg(opt("access_code", &TeamsUpdate::access_code).secret()))
        .sub(by_id<TeamsDelete>("delete", run_delete, "Delete a team"))
        .sub(Sub<TeamsJoin>("join", run_join)
                 .about("Join a team with access code")
                 .arg(opt("access_code", &TeamsJoin::access_code).required().secret().help("Access code")))
        .sub(by_id<TeamsWebsites>("websites", run_websites, "List team websites")
                 .arg(page_opt(&TeamsWebsites::page))
                 .arg(page_size_opt(&TeamsWebsites::page_size)))
        .sub(by_id<TeamsLinks>("links", run_links, "List team links"))
        .sub(by_id<TeamsPixels>("pixels", run_pixels, "List team pixels"))
        .sub(declare_members());
    return declared;
  }();
  return teams;
}

}  // namespace vaxtel::cli
