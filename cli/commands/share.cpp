// share: list, create, get and delete.
#include "cli/commands/share.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/admin.hpp"
#include "api/shares.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// The address where the server shows a share link, its slug encoded as one path segment
// as playback links are; it ends in "-" when the link has no slug.
RowLink public_url(const Context& ctx) {
  return {.label = "URL", .name = "publicUrl", .key = "slug", .make = [&ctx](std::string_view slug) {
            return server_link(ctx.client().base_url(), "/share/{}", {slug});
          }};
}

// "Name", "URL" and "ID" of a share link. Unlike the other groups' field lines these show
// any member (numbers in decimal, "-" for missing or null).
std::vector<Member> link_fields(const RowLink& url) {
  return {{"Name", "name", MemberRule::any}, url.field(), {"ID", "id", MemberRule::any}};
}

// Each link is a block of its own, and its public address is part of the answer. Unlike
// the other lists, a bare array answer holds no share links.
Result<void, CliError> run_list(const ShareList& args, Context& ctx) {
  auto answer = ctx.send(api::list_shares(ctx.website(), paging_of(args)));
  if (!answer) return std::move(answer).error();
  const RowLink url = public_url(ctx);
  ctx.out.print_blocks(*answer, {.heading = "Share Links",
                                 .none = "(no share links)",
                                 .fields = link_fields(url),
                                 .rows = ListRows::data,
                                 .link = url});
  return {};
}

// The answer gets the link's public address, as the list's links do, even without a slug.
Result<void, CliError> run_create(const ShareCreate& args, Context& ctx) {
  auto answer = ctx.send(api::create_share(ctx.website(), args.name));
  if (!answer) return std::move(answer).error();
  const RowLink url = public_url(ctx);
  if (answer->is_object()) (*answer)[url.name] = url.of(*answer);
  ctx.show_change(*answer, "Share link created", link_fields(url));
  return {};
}

// The public lookup: sent without the credential the dispatcher resolved.
Result<void, CliError> run_get(const ShareGet& args, Context& ctx) {
  return ctx.show_object(
      api::get_public_share(args.share_id), "Share",
      {{"Website ID", "websiteId", MemberRule::text_if_given}, {"Token", "token", MemberRule::text_if_given}});
}

Result<void, CliError> run_delete(const ShareDelete& args, Context& ctx) {
  if (!args.yes) return CliError::other("Use --yes to confirm revoking this share link.");
  return ctx.show_deletion(api::delete_share(args.id), "Share link {} revoked", args.id);
}

}  // namespace

const Unit<ShareCommand>& describe(tag<ShareCommand>) {
  static const Group<ShareCommand> share = [] {
    Group<ShareCommand> declared(command_name(tag<ShareCommand>{}));
    declared.about("Shared link access")
        .needs(k_needs_client)
        .sub(Sub<ShareList>("list", run_list)
                 .about("List share links for the default website")
                 .needs(k_needs_website)
                 .arg(page_opt(&ShareList::page))
                 .arg(page_size_opt(&ShareList::page_size)))
        .sub(Sub<ShareCreate>("create", run_create)
                 .about("Create a public share link for the default website")
                 .needs(k_needs_website)
                 .after_help("Examples:\n  vaxtel share create -w <website-id> --name \"Acme client\"\n")
                 .arg(opt("name", &ShareCreate::name).required().help("Human-readable name for the share link")))
        .sub(Sub<ShareGet>("get", run_get)
                 .about("Get public shared data by slug")
                 .arg(pos("share_id", &ShareGet::share_id).required().help("Share slug (the token in /share/<slug>)")))
        .sub(
            Sub<ShareDelete>("delete", run_delete)
                .about("Delete (revoke) a share link by its ID")
                .arg(pos("id", &ShareDelete::id).required().help("Share ID (the `id` from `share list`, not the slug)"))
                .arg(flag("yes", &ShareDelete::yes).help("Skip confirmation")));
    return declared;
  }();
  return share;
}

}  // namespace vaxtel::cli
