// websites: list, get, create, update, delete, reset, transfer, export and reports.
#include "cli/commands/websites.hpp"

#include "cli/commands/common_args.hpp"

namespace vaxtel::cli {

namespace {

template <class R>
Result<void, CliError> run_pending(const R&, Context&) {
  return not_available("websites");
}

template <class R>
Field<R> website_id_pos(std::string R::*member) {
  return pos("id", member).required().help("Website ID");
}

Group<WebsitesCommand> declare() {
  Group<WebsitesCommand> websites("websites");
  websites.about("Website management")
      .after_help(
          "Examples:\n"
          "  vaxtel websites list\n"
          "  vaxtel websites get <id>\n"
          "  vaxtel websites create --name \"My Site\" --domain example.com\n")
      .needs(k_needs_client)
      .sub(Sub<WebsitesList>("list", run_pending<WebsitesList>)
               .about("List all websites")
               .arg(page_opt(&WebsitesList::page))
               .arg(page_size_opt(&WebsitesList::page_size))
               .arg(opt("query", &WebsitesList::query).short_name('q'))
               .arg(opt("order_by", &WebsitesList::order_by)))
      .sub(Sub<WebsitesGet>("get", run_pending<WebsitesGet>)
               .about("Get website details")
               .arg(website_id_pos(&WebsitesGet::id)))
      .sub(Sub<WebsitesCreate>("create", run_pending<WebsitesCreate>)
               .about("Create a new website")
               .arg(opt("name", &WebsitesCreate::name).required().help("Website name"))
               .arg(opt("domain", &WebsitesCreate::domain).required().help("Website domain"))
               .arg(opt("share_id", &WebsitesCreate::share_id).help("Share ID (optional)"))
               .arg(opt("team_id", &WebsitesCreate::team_id).help("Team ID to assign to")))
      .sub(Sub<WebsitesUpdate>("update", run_pending<WebsitesUpdate>)
               .about("Update a website")
               .arg(website_id_pos(&WebsitesUpdate::id))
               .arg(opt("name", &WebsitesUpdate::name).help("Website name"))
               .arg(opt("domain", &WebsitesUpdate::domain).help("Website domain"))
               .arg(opt("share_id", &WebsitesUpdate::share_id).help("Share ID")))
      .sub(Sub<WebsitesDelete>("delete", run_pending<WebsitesDelete>)
               .about("Delete a website")
               .arg(website_id_pos(&WebsitesDelete::id)))
      .sub(Sub<WebsitesReset>("reset", run_pending<WebsitesReset>)
               .about("Reset website data")
               .arg(website_id_pos(&WebsitesReset::id))
               .arg(flag("yes", &WebsitesReset::yes).help("Skip confirmation")))
      .sub(Sub<WebsitesTransfer>("transfer", run_pending<WebsitesTransfer>)
               .about("Transfer website ownership")
               .arg(website_id_pos(&WebsitesTransfer::id))
               .arg(opt("user_id", &WebsitesTransfer::user_id).help("Target user ID"))
               .arg(opt("team_id", &WebsitesTransfer::team_id).help("Target team ID")))
      .sub(Sub<WebsitesExport>("export", run_pending<WebsitesExport>)
               .about("Export website data")
               .arg(website_id_pos(&WebsitesExport::id))
               .arg(start_opt(&WebsitesExport::start, "Start date"))
               .arg(end_opt(&WebsitesExport::end, "End date")))
      .sub(Sub<WebsitesReports>("reports", run_pending<WebsitesReports>)
               .about("List reports for a website")
               .arg(website_id_pos(&WebsitesReports::id))
               .arg(page_opt(&WebsitesReports::page))
               .arg(page_size_opt(&WebsitesReports::page_size)));
  return websites;
}

}  // namespace

const Unit<WebsitesCommand>& describe(tag<WebsitesCommand>) {
  static const Group<WebsitesCommand> websites = declare();
  return websites;
}

}  // namespace vaxtel::cli
