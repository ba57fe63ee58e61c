// teams: list, get, create, update, delete, join, websites, links, pixels, and the members
// of a team under `teams users`.
#include "cli/commands/teams.hpp"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/teams.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

Result<void, CliError> run_list(const TeamsList& args, Context& ctx) {
  return ctx.show_list(api::teams({paging_of(args), args.query}), "Teams",
                       {{"ID", "id"}, {"Name", "name"}, {"Created", "createdAt"}});
}

Result<void, CliError> run_get(const TeamsGet& args, Context& ctx) {
  return ctx.show(api::team(args.id), [](Output& out, const json& team) {
    out.print_heading("Team");
    out.print_field("ID", string_cell(team, "id"));
    out.print_field("Name", string_cell(team, "name"));
    if (const std::string* code = string_member(team, "accessCode")) out.print_field("Access Code", *code);
    if (const std::string* created = string_member(team, "createdAt")) out.print_field("Created", *created);
  });
}

Result<void, CliError> run_create(const TeamsCreate& args, Context& ctx) {
  return ctx.show(api::create_team(args.name), [](Output& out, const json& team) {
    out.print_success("Team created");
    out.print_field("ID", string_cell(team, "id"));
    out.print_field("Name", string_cell(team, "name"));
  });
}

Result<void, CliError> run_update(const TeamsUpdate& args, Context& ctx) {
  const api::TeamFields changes{.name = args.name, .access_code = args.access_code};
  return ctx.show(api::update_team(args.id, changes), [](Output& out, const json& team) {
    out.print_success("Team updated");
    out.print_field("ID", string_cell(team, "id"));
  });
}

Result<void, CliError> run_delete(const TeamsDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_team(args.id), deletion_result(args.id),
                           fmt::format("Team {} deleted", sanitize_for_terminal(args.id, Keep::Nothing)));
}

Result<void, CliError> run_join(const TeamsJoin& args, Context& ctx) {
  return ctx.show(api::join_team(args.access_code), [](Output& out, const json& answer) {
    out.print_success("Joined team");
    out.print_value(answer);
  });
}

Result<void, CliError> run_websites(const TeamsWebsites& args, Context& ctx) {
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
  if (!member.is_object()) return "-";
  const auto user = member.find("user");
  return user == member.end() ? "-" : string_cell(*user, "username");
}

Result<void, CliError> run_members(const TeamUsersList& args, Context& ctx) {
  return ctx.show_list(api::team_members(args.team_id, paging_of(args)), "Team Users",
                       {{"User ID", "userId"}, {"Role", "role"}, {.header = "Username", .cell = member_username}});
}

Result<void, CliError> run_member(const TeamUsersGet& args, Context& ctx) {
  return ctx.show(api::team_member(args.team_id, args.user_id), [](Output& out, const json& member) {
    out.print_heading("Team User");
    out.print_field("User ID", string_cell(member, "userId"));
    out.print_field("Role", string_cell(member, "role"));
  });
}

Result<void, CliError> run_add_member(const TeamUsersAdd& args, Context& ctx) {
  return ctx.show(api::add_team_member(args.team_id, args.user_id, args.role), [&args](Output& out, const json&) {
    out.print_success(fmt::format("User {} added to team {}", sanitize_for_terminal(args.user_id, Keep::Nothing),
                                   sanitize_for_terminal(args.team_id, Keep::Nothing)));
  });
}

Result<void, CliError> run_update_member(const TeamUsersUpdate& args, Context& ctx) {
  return ctx.show(api::update_team_member(args.team_id, args.user_id, args.role), [&args](Output& out, const json&) {
    out.print_success(fmt::format("User {} role updated to {}", sanitize_for_terminal(args.user_id, Keep::Nothing),
                                   sanitize_for_terminal(args.role, Keep::Nothing)));
  });
}

Result<void, CliError> run_remove_member(const TeamUsersRemove& args, Context& ctx) {
  return ctx.show_deletion(api::remove_team_member(args.team_id, args.user_id),
                           member_removal_result(args.team_id, args.user_id),
                           fmt::format("User {} removed from team {}", sanitize_for_terminal(args.user_id, Keep::Nothing),
                                       sanitize_for_terminal(args.team_id, Keep::Nothing)));
}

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
  return sub_with_id(std::move(name), run, std::move(about), "Team ID");
}

}  // namespace

const Unit<TeamsCommand>& describe(tag<TeamsCommand>) {
  static const Group<TeamsCommand> teams = [] {
    Group<TeamsCommand> declared(command_name(tag<TeamsCommand>{}));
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
