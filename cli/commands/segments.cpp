// segments: list, get, create, update and delete.
#include "cli/commands/segments.hpp"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/segments.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/commands/saved_objects.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

constexpr const char* k_body_help = "Segment body JSON or @file.json";

Result<void, CliError> run_list(const SegmentsList& args, Context& ctx) {
  return ctx.show_list(api::list_segments(ctx.website(), paging_of(args)), "Segments",
                       {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}});
}

Result<void, CliError> run_get(const SegmentsGet& args, Context& ctx) {
  return show_saved(ctx, "Segment", ctx.send(api::get_segment(ctx.website(), args.id)));
}

Result<void, CliError> run_create(const SegmentsCreate& args, Context& ctx) {
  auto parameters = read_parameters(args.body, ctx);
  if (!parameters) return std::move(parameters).error();
  api::NewSegment segment{.name = args.name};
  if (*parameters) segment.parameters = std::move(**parameters);
  return show_change(ctx, "Segment created", ChangeLines::id_and_name,
                     ctx.send(api::create_segment(ctx.website(), segment)));
}

Result<void, CliError> run_update(const SegmentsUpdate& args, Context& ctx) {
  auto parameters = read_parameters(args.body, ctx);
  if (!parameters) return std::move(parameters).error();
  return show_change(ctx, "Segment updated", ChangeLines::id,
                     ctx.send(api::update_segment(ctx.website(), args.id, {args.name, std::move(*parameters)})));
}

Result<void, CliError> run_delete(const SegmentsDelete& args, Context& ctx) {
  return show_deletion(ctx, fmt::format("Segment {} deleted", sanitize_for_terminal(args.id, Keep::Nothing)), args.id,
                       ctx.send(api::delete_segment(ctx.website(), args.id)));
}

}  // namespace

const Unit<SegmentsCommand>& describe(tag<SegmentsCommand>) {
  static const Group<SegmentsCommand> segments = [] {
    Group<SegmentsCommand> declared(command_name(tag<SegmentsCommand>{}));
    declared.about("Segment management")
        .needs(k_needs_website)
        .sub(Sub<SegmentsList>("list", run_list)
                 .about("List segments")
                 .arg(page_opt(&SegmentsList::page))
                 .arg(page_size_opt(&SegmentsList::page_size)))
        .sub(Sub<SegmentsGet>("get", run_get)
                 .about("Get segment details")
                 .arg(pos("id", &SegmentsGet::id).required().help("Segment ID")))
        .sub(Sub<SegmentsCreate>("create", run_create)
                 .about("Create a segment")
                 .arg(opt("name", &SegmentsCreate::name).required())
                 .arg(opt("body", &SegmentsCreate::body).help(k_body_help)))
        .sub(Sub<SegmentsUpdate>("update", run_update)
                 .about("Update a segment")
                 .arg(pos("id", &SegmentsUpdate::id).required().help("Segment ID"))
                 .arg(opt("name", &SegmentsUpdate::name))
                 .arg(opt("body", &SegmentsUpdate::body).help(k_body_help)))
        .sub(Sub<SegmentsDelete>("delete", run_delete)
                 .about("Delete a segment")
                 .arg(pos("id", &SegmentsDelete::id).required().help("Segment ID")));
    return declared;
  }();
  return segments;
}

}  // namespace vaxtel::cli
