// pixels: list, get, create, update and delete.
#include "cli/commands/pixels.hpp"

#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Pixel calls take no website id, only the page and page size that paging_of draws from the
// arguments, so the group below needs only a client; the list table has the three columns ID, Name
// and Slug.
Result<void, CliError> run_list(const PixelsList& args, Context& ctx) {
  return ctx.show_list(api::list_pixels(paging_of(args)), "Pixels", {{"ID", "id"}, {"Name", "name"}, {"Slug", "slug"}});
}

// Only the ID line keeps the default member rule; Name, Slug and Created carry
// MemberRule::text_if_given, so how a missing or non-text member shows follows that rule.
Result<void, CliError> run_get(const PixelsGet& args, Context& ctx) {
  return ctx.show_object(api::get_pixel(args.id), "Pixel",
                         {{"ID", "id"},
                          {"Name", "name", MemberRule::text_if_given},
                          {"Slug", "slug", MemberRule::text_if_given},
                          {"Created", "createdAt", MemberRule::text_if_given}});
}

// args.pixel is filled directly by the name, slug and team_id options declared below and is sent
// as one request; the success line is followed by ID and Name.
Result<void, CliError> run_create(const PixelsCreate& args, Context& ctx) {
  return ctx.show_change(api::create_pixel(args.pixel), "Pixel created",
                         {{"ID", "id"}, {"Name", "name", MemberRule::text_if_given}});
}

// args.changes is filled by the optional name and slug options; after the success line only the ID
// line follows.
Result<void, CliError> run_update(const PixelsUpdate& args, Context& ctx) {
  return ctx.show_change(api::update_pixel(args.id, args.changes), "Pixel updated", {{"ID", "id"}});
}

// The same args.id goes to the call and to show_deletion, so the message (e.g. "Pixel abc
// deleted") shows the id as the user typed it rather than anything from the answer.
Result<void, CliError> run_delete(const PixelsDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_pixel(args.id), "Pixel {} deleted", args.id);
}

}  // namespace

// The group is built once, on the first call, by the lambda that initialises a function-local
// static; every later call returns a reference to that same object, which lives until the program
// ends.
const Unit<PixelsCommand>& describe(tag<PixelsCommand>) {
  static const Group<PixelsCommand> pixels = [] {
    // The name comes from command_name, so the declaration and every other use of that function
    // share one spelling.
    Group<PixelsCommand> declared(command_name(tag<PixelsCommand>{}));
    // On create, name and slug are required and team_id is optional; on update, every option
    // except the id is optional.
    declared.about("Tracking pixel management")
        .needs(k_needs_client)
        .sub(Sub<PixelsList>("list", run_list)
                 .about("List tracking pixels")
                 .arg(page_opt(&PixelsList::page))
                 .arg(page_size_opt(&PixelsList::page_size)))
        .sub(Sub<PixelsGet>("get", run_get)
                 .about("Get pixel details")
                 .arg(pos("id", &PixelsGet::id).required().help("Pixel ID")))
        .sub(Sub<PixelsCreate>("create", run_create)
                 .about("Create a tracking pixel")
                 .arg(opt("name", &PixelsCreate::pixel, &api::CreatePixelRequest::name).required())
                 .arg(opt("slug", &PixelsCreate::pixel, &api::CreatePixelRequest::slug).required().help("Pixel slug"))
                 .arg(opt("team_id", &PixelsCreate::pixel, &api::CreatePixelRequest::team_id)))
        .sub(Sub<PixelsUpdate>("update", run_update)
                 .about("Update a tracking pixel")
                 .arg(pos("id", &PixelsUpdate::id).required().help("Pixel ID"))
                 .arg(opt("name", &PixelsUpdate::changes, &api::UpdatePixelRequest::name))
                 .arg(opt("slug", &PixelsUpdate::changes, &api::UpdatePixelRequest::slug).help("Slug (min 8 chars)")))
        .sub(Sub<PixelsDelete>("delete", run_delete)
                 .about("Delete a tracking pixel")
                 .arg(pos("id", &PixelsDelete::id).required().help("Pixel ID")));
    return declared;
  }();
  return pixels;
}

}  // namespace vaxtel::cli
