// links: list, get, create, update and delete.
#include "cli/commands/links.hpp"

#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

Result<void, CliError> run_list(const LinksList& args, Context& ctx) {
  // Links are listed with paging only, with no query option and no website in the request.
  return ctx.show_list(api::list_links(paging_of(args)), "Links", {{"ID", "id"}, {"URL", "url"}, {"Slug", "slug"}});
}

Result<void, CliError> run_get(const LinksGet& args, Context& ctx) {
  // The ID row uses the default rule, unlike the URL, slug and creation time, which use
  // MemberRule::text_if_given.
  return ctx.show_object(api::get_link(args.id), "Link",
                         {{"ID", "id"},
                          {"URL", "url", MemberRule::text_if_given},
                          {"Slug", "slug", MemberRule::text_if_given},
                          {"Created", "createdAt", MemberRule::text_if_given}});
}

Result<void, CliError> run_create(const LinksCreate& args, Context& ctx) {
  // The created link is printed after the "Link created" line with its ID, URL and slug.
  return ctx.show_change(
      api::create_link(args.link), "Link created",
      {{"ID", "id"}, {"URL", "url", MemberRule::text_if_given}, {"Slug", "slug", MemberRule::text_if_given}});
}

Result<void, CliError> run_update(const LinksUpdate& args, Context& ctx) {
  // Only the ID of the updated link is printed after the success line, whatever else changed.
  return ctx.show_change(api::update_link(args.id, args.changes), "Link updated", {{"ID", "id"}});
}

Result<void, CliError> run_delete(const LinksDelete& args, Context& ctx) {
  // The id fills the placeholder, so id "abc" prints "Link abc deleted".
  return ctx.show_deletion(api::delete_link(args.id), "Link {} deleted", args.id);
}

}  // namespace

const Unit<LinksCommand>& describe(tag<LinksCommand>) {
  // `--url` of create and update shares its id with the global option, which it shadows at
  // their level: its value is the link's target, and the server URL never fills it.
  static const Group<LinksCommand> links = [] {
    // Requires only a client, as short links belong to no single website.
    Group<LinksCommand> declared(command_name(tag<LinksCommand>{}));
    declared.about("Short link management")
        .needs(k_needs_client)
        .sub(Sub<LinksList>("list", run_list)
                 .about("List short links")
                 .arg(page_opt(&LinksList::page))
                 .arg(page_size_opt(&LinksList::page_size)))
        .sub(Sub<LinksGet>("get", run_get)
                 .about("Get link details")
                 .arg(pos("id", &LinksGet::id).required().help("Link ID")))
        .sub(Sub<LinksCreate>("create", run_create)
                 .about("Create a short link")
                 .arg(opt("name", &LinksCreate::link, &api::CreateLinkRequest::name).required().help("Link name"))
                 .arg(opt("url", &LinksCreate::link, &api::CreateLinkRequest::url).required().help("Target URL"))
                 .arg(opt("slug", &LinksCreate::link, &api::CreateLinkRequest::slug).required().help("URL slug"))
                 .arg(opt("team_id", &LinksCreate::link, &api::CreateLinkRequest::team_id)))
        .sub(Sub<LinksUpdate>("update", run_update)
                 .about("Update a short link")
                 .arg(pos("id", &LinksUpdate::id).required().help("Link ID"))
                 .arg(opt("name", &LinksUpdate::changes, &api::UpdateLinkRequest::name))
                 .arg(opt("url", &LinksUpdate::changes, &api::UpdateLinkRequest::url))
                 .arg(opt("slug", &LinksUpdate::changes, &api::UpdateLinkRequest::slug).help("Slug (min 8 chars)")))
        .sub(Sub<LinksDelete>("delete", run_delete)
                 .about("Delete a short link")
                 .arg(pos("id", &LinksDelete::id).required().help("Link ID")));
    return declared;
  }();
  return links;
}

}  // namespace vaxtel::cli
