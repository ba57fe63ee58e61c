// me: profile, password, websites and teams.
#include "cli/commands/me.hpp"

#include <nlohmann/json.hpp>

#include "api/me.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_profile(const MeProfile&, Context& ctx) {
  return ctx.show_object(api::me(), "Profile");
}

Result<void, CliError> run_password(const MePassword& args, Context& ctx) {
  if (!args.current) return CliError::other("--current is required");
  if (!args.new_) return CliError::other("--new is required");
  return ctx.show_change(api::change_my_password(*args.current, *args.new_), "Password changed successfully.");
}

// The two lists: only a "data" array is tabulated; any other answer shows as fields.
template <class List>
Result<void, CliError> run_list(const List& args, Context& ctx) {
  constexpr bool websites = std::is_same_v<List, MeWebsites>;
  const api::ListQuery query{paging_of(args), args.query};
  std::vector<Member> columns = {{"ID", "id"}, {"Name", "name"}};
  if (websites) columns.push_back({"Domain", "domain"});
  const ListForm form{
      .rows = ListRows::data, .otherwise = NoRows::fields, .page = args.page, .page_size = args.page_size};
  return ctx.show_list(websites ? api::my_websites(query) : api::my_teams(query),
                       websites ? "My Websites" : "My Teams", columns, form);
}

template <class List>
Sub<List> paged_list(std::string name, std::string about) {
  Sub<List> list(std::move(name), run_list<List>);
  list.about(std::move(about))
      .arg(page_opt(&List::page))
      .arg(page_size_opt(&List::page_size))
      .arg(opt("query", &List::query).short_name('q'));
  return list;
}

Group<MeCommand> declare_me() {
  Group<MeCommand> me("me");
  me.about("Current user profile and account")
      .needs(k_needs_client)
      .bare_means<MeProfile>()
      .sub("profile", [](std::string name) {
        return Sub<MeProfile>(std::move(name), run_profile).about("Show current user profile (default)");
      })
      .sub("password", [](std::string name) {
        return Sub<MePassword>(std::move(name), run_password)
            .about("Change password")
            .arg(opt("current", &MePassword::current).help("Current password").secret())
            .arg(opt("new", &MePassword::new_).help("New password").secret());
      })
      .sub("websites", [](std::string name) {
        return paged_list<MeWebsites>(std::move(name), "List websites accessible to the current user");
      })
      .sub("teams", [](std::string name) {
        return paged_list<MeTeams>(std::move(name), "List teams the current user belongs to");
      });
  return me;
}

}  // namespace

const Unit<MeCommand>& describe(tag<MeCommand>) {
  static const Group<MeCommand> me = declare_me();
  return me;
}

}  // namespace vaxtel::cli
