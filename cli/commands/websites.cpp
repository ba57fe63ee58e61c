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
  return CliError::other("Failed to write export: " +
                         (error != 0 ? std::system_category().message(error) : std::string("output stream error")));
}

void print_if_given(Output& out, std::string_view label, const std::optional<std::string>& value) {
  if (value) out.print_field(label, *value);
}

void print_name_lines(Output& out, const api::Website& website) {
  out.print_field("ID", website.id);
  out.print_field("Name", website.name);
  print_if_given(out, "Domain", website.domain);
}

// What a creation or an update prints: `message`, then the website's id, name and domain.
Result<void, CliError> show_saved(Context& ctx, Result<api::Website, CliError> website, std::string_view message) {
  if (!website) return std::move(website).error();
  if (ctx.json()) {
    ctx.print_record(*website);
    return {};
  }
  ctx.out.print_success(message);
  print_name_lines(ctx.out, *website);
  return {};
}

Result<void, CliError> run_list(const WebsitesList& args, Context& ctx) {
  auto answer = ctx.send(Context::as_document(api::list_websites({{paging_of(args), args.query}, args.order_by})));
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.out.print_json(*answer);
    return {};
  }
  ctx.out.print_heading("Websites");
  // Only a "data" array is tabulated; anything else, a bare array included, is shown whole.
  const auto rows = answer->is_object() ? answer->rows() : std::nullopt;
  if (!rows) {
    ctx.out.print_json(*answer);
    return {};
  }
  const std::vector<Column> columns = {{"ID", "id"}, {"Name", "name"}, {"Domain", "domain"}};
  ctx.out.print_rows(columns, *rows);
  ctx.out.print_pagination(args.page, args.page_size, total_count(*answer));
  return {};
}

Result<void, CliError> run_get(const WebsitesGet& args, Context& ctx) {
  auto website = ctx.send(api::get_website(args.id));
  if (!website) return std::move(website).error();
  if (ctx.json()) {
    ctx.print_record(*website);
    return {};
  }
  ctx.out.print_heading("Website");
  print_name_lines(ctx.out, *website);
  print_if_given(ctx.out, "Share ID", website->share_id);
  print_if_given(ctx.out, "User ID", website->user_id);
  print_if_given(ctx.out, "Team ID", website->team_id);
  print_if_given(ctx.out, "Created", website->created_at);
  print_if_given(ctx.out, "Updated", website->updated_at);
  return {};
}

Result<void, CliError> run_create(const WebsitesCreate& args, Context& ctx) {
  const api::CreateWebsiteRequest body{args.name, args.domain, args.share_id, args.team_id};
  return show_saved(ctx, ctx.send(api::create_website(body)), "Website created.");
}

Result<void, CliError> run_update(const WebsitesUpdate& args, Context& ctx) {
  const api::UpdateWebsiteRequest body{args.name, args.domain, args.share_id};
  return show_saved(ctx, ctx.send(api::update_website(args.id, body)), "Website updated.");
}

Result<void, CliError> run_delete(const WebsitesDelete& args, Context& ctx) {
  auto deleted = ctx.send(api::delete_website(args.id));
  if (!deleted) return std::move(deleted).error();
  if (ctx.json()) {
    ctx.out.print_json(deletion_result(args.id));
  } else {
    ctx.out.print_success("Website " + sanitize_for_terminal(args.id, Keep::Nothing) + " deleted");
  }
  return {};
}

Result<void, CliError> run_reset(const WebsitesReset& args, Context& ctx) {
  if (!args.yes) return CliError::other("Use --yes to confirm data reset. This action cannot be undone.");
  auto answer = ctx.send(api::reset_website(args.id));
  if (!answer) return std::move(answer).error();
  if (ctx.json()) {
    ctx.out.print_json({{"id", args.id}, {"ok", true}});
  } else {
    ctx.out.print_success("Website " + sanitize_for_terminal(args.id, Keep::Nothing) + " data reset");
  }
  return {};
}

Result<void, CliError> run_transfer(const WebsitesTransfer& args, Context& ctx) {
  const api::TransferWebsiteRequest body{args.user_id, args.team_id};
  auto website = ctx.send(api::transfer_website(args.id, body));
  if (!website) return std::move(website).error();
  if (ctx.json()) {
    ctx.print_record(*website);
    return {};
  }
  ctx.out.print_success("Website transferred.");
  ctx.out.print_field("ID", website->id);
  print_if_given(ctx.out, "User ID", website->user_id);
  print_if_given(ctx.out, "Team ID", website->team_id);
  return {};
}

// Archive bytes would garble a terminal and can carry escape sequences.
Result<void, CliError> refuse_terminal(const WebsitesExport&, const Context& ctx) {
  if (ctx.stdout_is_terminal) {
    return CliError::other("refusing to write binary export data to a terminal; redirect standard output to a file");
  }
  return {};
}

// The same bytes, and nothing else, with --json.
Result<void, CliError> run_export(const WebsitesExport& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  auto answer = ctx.send(api::export_website(args.id, *range));
  if (!answer) return std::move(answer).error();
  return write_export(answer->zip, ctx.out.out());
}

Result<void, CliError> run_reports(const WebsitesReports& args, Context& ctx) {
  const std::vector<Column> columns = {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}};
  return ctx.show_list(api::list_website_reports(args.id, paging_of(args)), "Reports", columns);
}

template <class R>
Field<R> website_id_pos(std::string R::*member) {
  return pos("id", member).required().help("Website ID");
}

}  // namespace

const Unit<WebsitesCommand>& describe(tag<WebsitesCommand>) {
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
        .sub(Sub<WebsitesGet>("get", run_get)
                 .about("Get website details")
                 .arg(website_id_pos(&WebsitesGet::id)))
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
  if (auto checked = check_base64(zip); !checked) {
    return CliError::other("Failed to decode export data: " + checked.error());
  }
  std::string block(std::min(zip.size() / 4, k_block_groups) * 3, '\0');
  for (std::size_t at = 0; at < zip.size(); at += 4 * k_block_groups) {
    const std::size_t bytes = decode_base64_groups(zip.substr(at, 4 * k_block_groups), block.data());
    // The stream writes until every byte is out or the system refuses one.
    errno = 0;
    out.write(std::string_view(block.data(), bytes));
    if (!out) return write_failure(errno);
  }
  errno = 0;
  out.flush();
  if (!out) return write_failure(errno);
  return {};
}

}  // namespace vaxtel::cli
