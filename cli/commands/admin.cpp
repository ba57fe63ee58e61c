// admin: users, teams, websites and config.
#include "cli/commands/admin.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Command;
using argparse::ReadError;

namespace {

template <class Record>
Record read_page(argparse::Matches& m) {
  Record record;
  record.page = m.take_i64("page");
  record.page_size = m.take_i64("page_size");
  return record;
}

}  // namespace

Command build_admin_commands(Command admin) {
  admin.subcommand(Command("users").about("Admin user management").arg(page_arg()).arg(page_size_arg()))
      .subcommand(Command("teams").about("Admin team management").arg(page_arg()).arg(page_size_arg()))
      .subcommand(Command("websites").about("Admin website management").arg(page_arg()).arg(page_size_arg()))
      .subcommand(Command("config").about("Admin configuration"));
  return admin;
}

Result<AdminCommand, ReadError> parse_admin_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "users") return AdminCommand{read_page<AdminUsers>(m)};
  if (sub->name == "teams") return AdminCommand{read_page<AdminTeams>(m)};
  if (sub->name == "websites") return AdminCommand{read_page<AdminWebsites>(m)};
  if (sub->name == "config") return AdminCommand{AdminConfig{}};
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli
