// pixels: list, get, create, update and delete.
#include "cli/commands/pixels.hpp"

#include "cli/commands/common_args.hpp"
#include "cli/commands/object_views.hpp"

namespace vaxtel::cli {

namespace {

const ObjectViews& views() {
  static const ObjectViews pixels{
      .list_heading = "Pixels",
      .columns = {{"ID", "id"}, {"Name", "name"}, {"Slug", "slug"}},
      .noun = "Pixel",
      .got = {{"Name", "name"}, {"Slug", "slug"}, {"Created", "createdAt"}},
      .created = {{"Name", "name"}},
  };
  return pixels;
}

Result<void, CliError> run_list(const PixelsList& args, Context& ctx) {
  return show_list(ctx, views(), api::list_pixels(paging_of(args)));
}

Result<void, CliError> run_get(const PixelsGet& args, Context& ctx) {
  return show_got(ctx, views(), ctx.send(api::get_pixel(args.id)));
}

Result<void, CliError> run_create(const PixelsCreate& args, Context& ctx) {
  return show_created(ctx, views(), ctx.send(api::create_pixel(args.pixel)));
}

Result<void, CliError> run_update(const PixelsUpdate& args, Context& ctx) {
  return show_updated(ctx, views(), ctx.send(api::update_pixel(args.id, args.changes)));
}

Result<void, CliError> run_delete(const PixelsDelete& args, Context& ctx) {
  return show_deleted(ctx, views(), args.id, ctx.send(api::delete_pixel(args.id)));
}

}  // namespace

const Unit<PixelsCommand>& describe(tag<PixelsCommand>) {
  static const Group<PixelsCommand> pixels = [] {
    Group<PixelsCommand> declared(command_name(tag<PixelsCommand>{}));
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
