// websites: list, get, create, update, delete, reset, transfer, export and reports.
#include "cli/commands/websites.hpp"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/websites.hpp"
#include "cli/base64.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// The export is decoded and written a block at a time: 1 MiB of base64, 768 KiB of archive.
constexpr std::size_t k_block_groups = std::size_t{1} << 18;

// "Failed to write export: {}" with the system's text for `error`.
CliError write_failure(int error) {
  // An errno of 0 means the stream failed without a system error, so a fixed text stands in;
  // otherwise, for example, ENOSPC gives the system's own wording.
  return CliError::other("Failed to write export: " +
                         (error != 0 ? std::system_category().message(error) : std::string("output stream error")));
}

// page and page_size go both into the request through paging_of and into the display options of
// show_list.
Result<void, CliError> run_list(const WebsitesList& args, Context& ctx) {
  // Only a "data" array is tabulated; anything else, a bare array included, is shown whole.
  return ctx.show_list(api::list_websites({{paging_of(args), args.query}, args.order_by}), "Websites",
                       {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain"}},
                       {.rows = ListRows::data, .page = args.page, .page_size = args.page_size});
}

Result<void, CliError> run_get(const WebsitesGet& args, Context& ctx) {
  // Only ID and Name use the default rule; the six others are marked text_if_given.
  return ctx.show_object(api::get_website(args.id), "Website",
                         {{"ID", "id"},
                          {"Name", "name"},
                          {"Domain", "domain", MemberRule::text_if_given},
                          {"Share ID", "shareId", MemberRule::text_if_given},
                          {"User ID", "userId", MemberRule::text_if_given},
                          {"Team ID", "teamId", MemberRule::text_if_given},
                          {"Created", "createdAt", MemberRule::text_if_given},
                          {"Updated", "updatedAt", MemberRule::text_if_given}});
}

Result<void, CliError> run_create(const WebsitesCreate& args, Context& ctx) {
  // Aggregate initialization is positional: name, domain, share_id and team_id must stay in the
  // order of CreateWebsiteRequest's members, or values land in the wrong fields.
  const api::CreateWebsiteRequest body{args.name, args.domain, args.share_id, args.team_id};
  return ctx.show_change(api::create_website(body), "Website created.",
                         {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain", MemberRule::text_if_given}});
}

Result<void, CliError> run_update(const WebsitesUpdate& args, Context& ctx) {
  // The update request carries no team id; ownership changes go through transfer.
  const api::UpdateWebsiteRequest body{args.name, args.domain, args.share_id};
  return ctx.show_change(api::update_website(args.id, body), "Website updated.",
                         {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain", MemberRule::text_if_given}});
}

Result<void, CliError> run_delete(const WebsitesDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_website(args.id), "Website {} deleted", args.id);
}

Result<void, CliError> run_reset(const WebsitesReset& args, Context& ctx) {
  // Without --yes the command returns before reset_website is called, so nothing is sent.
  if (!args.yes) return CliError::other("Use --yes to confirm data reset. This action cannot be undone.");
  // The result object passed to show_done, {"id": id, "ok": true}, is built here from the typed
  // id.
  return ctx.show_done(api::reset_website(args.id), {{"id", args.id}, {"ok", true}}, "Website {} data reset",
                       {args.id});
}

Result<void, CliError> run_transfer(const WebsitesTransfer& args, Context& ctx) {
  // Neither --user_id nor --team_id is declared required; both are passed to the request as given.
  const api::TransferWebsiteRequest body{args.user_id, args.team_id};
  return ctx.show_change(api::transfer_website(args.id, body), "Website transferred.",
                         {{"ID", "id"},
                          {"User ID", "userId", MemberRule::text_if_given},
                          {"Team ID", "teamId", MemberRule::text_if_given}});
}

// Archive bytes would garble a terminal and can carry escape sequences.
Result<void, CliError> refuse_terminal(const WebsitesExport&, const Context& ctx) {
  // Attached to export with check_first; a terminal on standard output fails with this message,
  // and any other output passes.
  if (ctx.stdout_is_terminal) {
    return CliError::other("refusing to write binary export data to a terminal; redirect standard output to a file");
  }
  return {};
}

// The same bytes, and nothing else, with --json.
Result<void, CliError> run_export(const WebsitesExport& args, Context& ctx) {
  // The start and end options go through ctx.range; an error there returns before export_website
  // is built.
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // ctx.send returns the typed answer; only its zip member, base64 text, is used.
  auto answer = ctx.send(api::export_website(args.id, *range));
  if (!answer) return std::move(answer).error();
  // Output goes straight to the raw stream from ctx.out.out(), not through the heading and field
  // printers.
  return write_export(answer->zip, ctx.out.out());
}

Result<void, CliError> run_reports(const WebsitesReports& args, Context& ctx) {
  return ctx.show_list(api::list_website_reports(args.id, paging_of(args)), "Reports",
                       {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}});
}

template <class R>
Field<R> website_id_pos(std::string R::*member) {
  // The website id is a required positional named id, used by every subcommand except list and
  // create.
  return pos("id", member).required().help("Website ID");
}

}  // namespace

const Unit<WebsitesCommand>& describe(tag<WebsitesCommand>) {
  // Built once on the first call and returned by reference after that; export's refuse_terminal is
  // the only check_first in the group.
  static const Group<WebsitesCommand> websites = [] {
    Group<WebsitesCommand> declared(command_name(tag<WebsitesCommand>{}));
    declared.about("Website management")
        .after_help(
            "Examples:\n"
            "  vaxtel websites list\n"
            "  vaxtel websites get <id>\n"
            "  vaxtel websites create --name \"My Site\" --domain example.com\n")
        .needs(k_needs_client)
        .sub(Sub<WebsitesList>("list", run_list)
                 .about("List all websites")
                 .arg(page_opt(&WebsitesList::page))
                 .arg(page_size_opt(&WebsitesList::page_size))
                 .arg(opt("query", &WebsitesList::query).short_name('q'))
                 .arg(opt("order_by", &WebsitesList::order_by)))
        .sub(Sub<WebsitesGet>("get", run_get).about("Get website details").arg(website_id_pos(&WebsitesGet::id)))
        .sub(Sub<WebsitesCreate>("create", run_create)
                 .about("Create a new website")
                 .arg(opt("name", &WebsitesCreate::name).required().help("Website name"))
                 .arg(opt("domain", &WebsitesCreate::domain).required().help("Website domain"))
                 .arg(opt("share_id", &WebsitesCreate::share_id).help("Share ID (optional)"))
                 .arg(opt("team_id", &WebsitesCreate::team_id).help("Team ID to assign to")))
        .sub(Sub<WebsitesUpdate>("update", run_update)
                 .about("Update a website")
                 .arg(website_id_pos(&WebsitesUpdate::id))
                 .arg(opt("name", &WebsitesUpdate::name).help("Website name"))
                 .arg(opt("domain", &WebsitesUpdate::domain).help("Website domain"))
                 .arg(opt("share_id", &WebsitesUpdate::share_id).help("Share ID")))
        .sub(Sub<WebsitesDelete>("delete", run_delete)
                 .about("Delete a website")
                 .arg(website_id_pos(&WebsitesDelete::id)))
        .sub(Sub<WebsitesReset>("reset", run_reset)
                 .about("Reset website data")
                 .arg(website_id_pos(&WebsitesReset::id))
                 .arg(flag("yes", &WebsitesReset::yes).help("Skip confirmation")))
        .sub(Sub<WebsitesTransfer>("transfer", run_transfer)
                 .about("Transfer website ownership")
                 .arg(website_id_pos(&WebsitesTransfer::id))
                 .arg(opt("user_id", &WebsitesTransfer::user_id).help("Target user ID"))
                 .arg(opt("team_id", &WebsitesTransfer::team_id).help("Target team ID")))
        .sub(Sub<WebsitesExport>("export", run_export)
                 .about("Export website data")
                 .check_first(refuse_terminal)
                 .arg(website_id_pos(&WebsitesExport::id))
                 .arg(start_opt(&WebsitesExport::start, "Start date"))
                 .arg(end_opt(&WebsitesExport::end, "End date")))
        .sub(Sub<WebsitesReports>("reports", run_reports)
                 .about("List reports for a website")
                 .arg(website_id_pos(&WebsitesReports::id))
                 .arg(page_opt(&WebsitesReports::page))
                 .arg(page_size_opt(&WebsitesReports::page_size)));
    return declared;
  }();
  return websites;
}

Result<void, CliError> write_export(std::string_view zip, TextOut out) {
  // The whole text is validated before the first byte is written, so a bad export leaves the
  // output empty instead of partial.
  if (auto checked = check_base64(zip); !checked) {
    return CliError::other("Failed to decode export data: " + checked.error());
  }
  // The buffer holds one block's output or, for a smaller export, just its groups: 8 characters
  // give 2 groups and 6 bytes, while 4 MiB of text is capped at 2^18 × 3 = 786432 bytes. An empty
  // export allocates nothing and skips the loop.
  std::string block(std::min(zip.size() / 4, k_block_groups) * 3, '\0');
  // Each pass takes 4 × 2^18 = 1048576 characters; the last slice is shorter, since substr stops
  // at the end of zip.
  for (std::size_t at = 0; at < zip.size(); at += 4 * k_block_groups) {
    // decode_base64_groups returns how many bytes it wrote, which can be fewer than the buffer
    // holds on the last slice, so only that many are written.
    const std::size_t bytes = decode_base64_groups(zip.substr(at, 4 * k_block_groups), block.data());
    // The stream writes until every byte is out or the system refuses one.
    errno = 0;
    out.write(std::string_view(block.data(), bytes));
    // errno is read right after the failed write, so the reason reported is the one this write
    // set.
    if (!out) return write_failure(errno);
  }
  errno = 0;
  // Bytes still buffered may fail when flushed, so success is returned only after the flush also
  // leaves the stream good.
  out.flush();
  if (!out) return write_failure(errno);
  return {};
}

}  // namespace vaxtel::cli
