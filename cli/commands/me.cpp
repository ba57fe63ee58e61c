// me: profile, password, websites and teams.
#include "cli/commands/me.hpp"

#include <nlohmann/json.hpp>

#include "api/me.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// No field list is given, so show_object's default rendering of the profile is used.
Result<void, CliError> run_profile(const MeProfile&, Context& ctx) { return ctx.show_object(api::me(), "Profile"); }

Result<void, CliError> run_password(const MePassword& args, Context& ctx) {
  // Both options are optional in the record, so presence is checked here, before any request; with
  // neither given, the message names --current.
  if (!args.current) return CliError::other("--current is required");
  if (!args.new_) return CliError::other("--new is required");
  return ctx.show_change(api::change_my_password(*args.current, *args.new_), "Password changed successfully.");
}

// The two lists: only a "data" array is tabulated; any other answer shows as fields.
template <class List>
Result<void, CliError> run_list(const List& args, Context& ctx) {
  // Decided at compile time from the record type; MeTeams, and any other type, takes the teams
  // branch.
  constexpr bool websites = std::is_same_v<List, MeWebsites>;
  const api::ListQuery query{paging_of(args), args.query};
  std::vector<Member> columns = {{"ID", "id"}, {"Name", "name"}};
  // Only websites get the Domain column, so the teams table has two columns.
  if (websites) columns.push_back({"Domain", "domain"});
  // Only a "data" array becomes rows; any other answer falls back to field lines, and page and
  // page size are passed on for the pagination line.
  const ListForm form{
      .rows = ListRows::data, .otherwise = NoRows::fields, .page = args.page, .page_size = args.page_size};
  return ctx.show_list(websites ? api::my_websites(query) : api::my_teams(query), websites ? "My Websites" : "My Teams",
                       columns, form);
}

template <class List>
Sub<List> paged_list(std::string name, std::string about) {
  // Every list gets --page, --page-size and --query, the last also as -q.
  Sub<List> list(std::move(name), run_list<List>);
  list.about(std::move(about))
      .arg(page_opt(&List::page))
      .arg(page_size_opt(&List::page_size))
      .arg(opt("query", &List::query).short_name('q'));
  return list;
}

}  // namespace

const Unit<MeCommand>& describe(tag<MeCommand>) {
  static const Group<MeCommand> me = [] {
    Group<MeCommand> declared(command_name(tag<MeCommand>{}));
    // bare_means makes a plain `me` with no subcommand run the profile view.
    declared.about("Current user profile and account")
        .needs(k_needs_client)
        .bare_means<MeProfile>()
        .sub(Sub<MeProfile>("profile", run_profile).about("Show current user profile (default)"))
        .sub(Sub<MePassword>("password", run_password)
                 .about("Change password")
                 .arg(opt("current", &MePassword::current).help("Current password").secret())
                 .arg(opt("new", &MePassword::new_).help("New password").secret()))
        .sub(paged_list<MeWebsites>("websites", "List websites accessible to the current user"))
        .sub(paged_list<MeTeams>("teams", "List teams the current user belongs to"));
    return declared;
  }();
  return me;
}

}  // namespace vaxtel::cli
