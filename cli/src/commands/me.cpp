// me: profile, password, websites and teams.
#include "commands/me.hpp"

#include "commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

// Builds a list subcommand with page, page_size and query (short -q). websites and teams share it,
// so read_paged_list must take exactly these three ids.
Command paged_list(std::string name, std::string about) {
  Command list(std::move(name));
  list.about(std::move(about)).arg(page_arg()).arg(page_size_arg()).arg(Arg::option("query").short_name('q'));
  return list;
}

// Reads the three options that paged_list defines into any record with page, page_size and query
// fields; options not given leave their fields empty.
template <class Record>
Record read_paged_list(argparse::Matches& m) {
  Record record;
  record.page = m.take_i64("page");
  record.page_size = m.take_i64("page_size");
  record.query = m.take_text("query");
  return record;
}

}  // namespace

Command build_me_commands(Command me) {
  me.subcommand(Command("profile").about("Show current user profile (default)"))
      .subcommand(Command("password")
                      .about("Change password")
                      .arg(Arg::option("current").help("Current password"))
                      .arg(Arg::option("new").help("New password")))
      .subcommand(paged_list("websites", "List websites accessible to the current user"))
      .subcommand(paged_list("teams", "List teams the current user belongs to"));
  return me;
}

// Matches exactly the four names that build_me_commands registers, so a new subcommand must be
// added in both places.
bool is_me_command_name(std::string_view name) {
  return name == "profile" || name == "password" || name == "websites" || name == "teams";
}

Result<MeCommand, ReadError> parse_me_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "profile") return MeCommand{MeProfile{}};
  // Both passwords are optional options, and this reader does not require them. The field is
  // called new_ because new is a C++ keyword.
  if (sub->name == "password") {
    MePassword password;
    password.current = m.take_text("current");
    password.new_ = m.take_text("new");
    return MeCommand{std::move(password)};
  }
  if (sub->name == "websites") return MeCommand{read_paged_list<MeWebsites>(m)};
  if (sub->name == "teams") return MeCommand{read_paged_list<MeTeams>(m)};
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli
