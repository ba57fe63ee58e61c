// websites: list, get, create, update, delete, reset, transfer, export and reports.
#include "cli/commands/websites.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

Arg website_id_arg() { return Arg::positional("id").required().help("Website ID"); }

}  // namespace

Command build_websites_commands(Command websites) {
  websites
      .subcommand(Command("list")
                      .about("List all websites")
                      .arg(page_arg())
                      .arg(page_size_arg())
                      .arg(Arg::option("query").short_name('q'))
                      .arg(Arg::option("order_by")))
      .subcommand(Command("get").about("Get website details").arg(website_id_arg()))
      .subcommand(Command("create")
                      .about("Create a new website")
                      .arg(Arg::option("name").required().help("Website name"))
                      .arg(Arg::option("domain").required().help("Website domain"))
                      .arg(Arg::option("share_id").help("Share ID (optional)"))
                      .arg(Arg::option("team_id").help("Team ID to assign to")))
      .subcommand(Command("update")
                      .about("Update a website")
                      .arg(website_id_arg())
                      .arg(Arg::option("name").help("Website name"))
                      .arg(Arg::option("domain").help("Website domain"))
                      .arg(Arg::option("share_id").help("Share ID")))
      .subcommand(Command("delete").about("Delete a website").arg(website_id_arg()))
      .subcommand(Command("reset")
                      .about("Reset website data")
                      .arg(website_id_arg())
                      .arg(Arg::flag("yes").help("Skip confirmation")))
      .subcommand(Command("transfer")
                      .about("Transfer website ownership")
                      .arg(website_id_arg())
                      .arg(Arg::option("user_id").help("Target user ID"))
                      .arg(Arg::option("team_id").help("Target team ID")))
      .subcommand(Command("export")
                      .about("Export website data")
                      .arg(website_id_arg())
                      .arg(start_arg("Start date"))
                      .arg(end_arg("End date")))
      .subcommand(Command("reports")
                      .about("List reports for a website")
                      .arg(website_id_arg())
                      .arg(page_arg())
                      .arg(page_size_arg()));
  return websites;
}

Result<WebsitesCommand, ReadError> parse_websites_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  const std::string& name = sub->name;
  if (name == "list") {
    WebsitesList list;
    list.page = m.take_i64("page");
    list.page_size = m.take_i64("page_size");
    list.query = m.take_text("query");
    list.order_by = m.take_text("order_by");
    return WebsitesCommand{std::move(list)};
  }
  if (name == "create") {
    auto site_name = argparse::require_text(m, "name");
    if (!site_name) return site_name.error();
    auto domain = argparse::require_text(m, "domain");
    if (!domain) return domain.error();
    return WebsitesCommand{
        WebsitesCreate{std::move(*site_name), std::move(*domain), m.take_text("share_id"), m.take_text("team_id")}};
  }
  if (name != "get" && name != "update" && name != "delete" && name != "reset" && name != "transfer" &&
      name != "export" && name != "reports") {
    return argparse::invalid_subcommand_error(name);
  }
  auto id = argparse::require_text(m, "id");
  if (!id) return id.error();
  if (name == "get") return WebsitesCommand{WebsitesGet{std::move(*id)}};
  if (name == "update") {
    return WebsitesCommand{
        WebsitesUpdate{std::move(*id), m.take_text("name"), m.take_text("domain"), m.take_text("share_id")}};
  }
  if (name == "delete") return WebsitesCommand{WebsitesDelete{std::move(*id)}};
  if (name == "reset") {
    auto yes = argparse::require_flag(m, "yes");
    if (!yes) return yes.error();
    return WebsitesCommand{WebsitesReset{std::move(*id), *yes}};
  }
  if (name == "transfer") {
    return WebsitesCommand{WebsitesTransfer{std::move(*id), m.take_text("user_id"), m.take_text("team_id")}};
  }
  if (name == "export") {
    return WebsitesCommand{WebsitesExport{std::move(*id), m.take_text("start"), m.take_text("end")}};
  }
  return WebsitesCommand{WebsitesReports{std::move(*id), m.take_i64("page"), m.take_i64("page_size")}};
}

}  // namespace vaxtel::cli
