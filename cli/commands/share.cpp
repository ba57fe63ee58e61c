// share: list, create, get and delete.
#include "cli/commands/share.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/admin.hpp"
#include "api/shares.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// Where the server shows a share link, the slug encoded as one path segment as playback
// links are.
std::string public_url(const Context& ctx, std::string_view slug) {
  return server_link(ctx.client().base_url(), "/share/{}", {slug});
}

// "Name", "URL" and "ID" of a share link. Unlike the other groups' field lines these show
// any member (json_field_text: numbers in decimal, "-" for missing or null).
std::string link_fields(const json& link, std::string_view url, const Style& style) {
  return render_field("Name", json_field_text(link, "name"), style) + render_field("URL", url, style) +
         render_field("ID", json_field_text(link, "id"), style);
}

// The dispatcher resolves the website id when it can; these subcommands cannot go without.
Result<std::string, CliError> website(const Context& ctx) {
  if (!ctx.website_if_resolved) return CliError::no_website();
  return *ctx.website_if_resolved;
}

Result<void, CliError> run_list(const ShareList& args, Context& ctx) {
  auto site = website(ctx);
  if (!site) return std::move(site).error();
  auto answer = ctx.send(api::list_shares(*site, paging_of(args)));
  if (!answer) return std::move(answer).error();

  // Share links come only from an object's "data" array: unlike the other lists, a bare
  // array answer counts as none.
  json links = json::array();
  if (answer->is_object()) {
    const auto data = answer->find("data");
    if (data != answer->end() && data->is_array()) links = std::move(*data);
  }

  if (ctx.json()) {
    for (auto& link : links) {
      if (!link.is_object()) continue;
      const auto slug = link.find("slug");
      if (slug == link.end() || !slug->is_string()) continue;
      link["publicUrl"] = public_url(ctx, slug->get_ref<const std::string&>());
    }
    ctx.out.print_json(links);
    return {};
  }

  const Style& style = ctx.out.style();
  std::string text = render_heading("Share Links", style);
  if (links.empty()) text += "  (no share links)\n";
  for (const auto& link : links) {
    text += '\n';
    text += link_fields(link, public_url(ctx, json_field_text(link, "slug")), style);
  }
  ctx.out.print(text);
  return {};
}

Result<void, CliError> run_create(const ShareCreate& args, Context& ctx) {
  auto site = website(ctx);
  if (!site) return std::move(site).error();
  auto answer = ctx.send(api::create_share(*site, args.name));
  if (!answer) return std::move(answer).error();

  // Without a slug the address ends in "-", as the field line shows it.
  const std::string url = public_url(ctx, json_field_text(*answer, "slug"));
  if (ctx.json()) {
    if (answer->is_object()) (*answer)["publicUrl"] = url;
    ctx.out.print_json(*answer);
    return {};
  }
  ctx.out.print_success("Share link created");
  ctx.out.print(link_fields(*answer, url, ctx.out.style()));
  return {};
}

// The public lookup: sent without the credential the dispatcher resolved.
Result<void, CliError> run_get(const ShareGet& args, Context& ctx) {
  auto share = ctx.send(api::get_public_share(args.share_id));
  if (!share) return std::move(share).error();
  if (ctx.json()) {
    ctx.print_record(*share);
    return {};
  }
  const Style& style = ctx.out.style();
  std::string text = render_heading("Share", style);
  if (share->website_id) text += render_field("Website ID", *share->website_id, style);
  if (share->token) text += render_field("Token", *share->token, style);
  ctx.out.print(text);
  return {};
}

Result<void, CliError> run_delete(const ShareDelete& args, Context& ctx) {
  if (!args.yes) return CliError::other("Use --yes to confirm revoking this share link.");
  auto sent = ctx.send(api::delete_share(args.id));
  if (!sent) return sent;
  if (ctx.json()) {
    ctx.out.print_json(deletion_result(args.id));
  } else {
    ctx.out.print_success(fmt::format("Share link {} revoked", sanitize_for_terminal(args.id, Keep::Nothing)));
  }
  return {};
}

}  // namespace

const Unit<ShareCommand>& describe(tag<ShareCommand>) {
  static const Group<ShareCommand> share = [] {
    Group<ShareCommand> declared(command_name(tag<ShareCommand>{}));
    // The website id is optional: only some subcommands need it and say so themselves.
    declared.about("Shared link access")
        .needs({.client = Need::yes, .website = Need::optional})
        .sub(Sub<ShareList>("list", run_list)
                 .about("List share links for the default website")
                 .arg(page_opt(&ShareList::page))
                 .arg(page_size_opt(&ShareList::page_size)))
        .sub(Sub<ShareCreate>("create", run_create)
                 .about("Create a public share link for the default website")
                 .after_help("Examples:\n  vaxtel share create -w <website-id> --name \"Acme client\"\n")
                 .arg(opt("name", &ShareCreate::name).required().help("Human-readable name for the share link")))
        .sub(Sub<ShareGet>("get", run_get)
                 .about("Get public shared data by slug")
                 .arg(pos("share_id", &ShareGet::share_id).required().help("Share slug (the token in /share/<slug>)")))
        .sub(Sub<ShareDelete>("delete", run_delete)
                 .about("Delete (revoke) a share link by its ID")
                 .arg(pos("id", &ShareDelete::id)
                          .required()
                          .help("Share ID (the `id` from `share list`, not the slug)"))
                 .arg(flag("yes", &ShareDelete::yes).help("Skip confirmation")));
    return declared;
  }();
  return share;
}

}  // namespace vaxtel::cli
