// segments: list, get, create, update and delete.
#include "cli/commands/segments.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "api/segments.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

namespace {

// One help text shared by the --body option of create and update.
constexpr const char* k_body_help = "Segment body JSON or @file.json";
// The same prefix reports uses, so a bad body reads alike in both groups.
constexpr const char* k_invalid_body = "Invalid JSON body: ";

// The list is scoped to the current website and shows three columns; unlike reports, there is no
// Created column.
Result<void, CliError> run_list(const SegmentsList& args, Context& ctx) {
  return ctx.show_list(api::list_segments(ctx.website(), paging_of(args)), "Segments",
                       {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}});
}

// Unlike get_report, the segment lookup sends the website id along with the segment id.
Result<void, CliError> run_get(const SegmentsGet& args, Context& ctx) {
  return ctx.show_object(
      api::get_segment(ctx.website(), args.id), "Segment",
      {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}, {"Created", "createdAt", MemberRule::text_if_given}});
}

// A bad or unreadable body fails here, before the call is made.
Result<void, CliError> run_create(const SegmentsCreate& args, Context& ctx) {
  auto parameters = read_json_arg_if_given(args.body, k_invalid_body, ctx.in.get());
  if (!parameters) return std::move(parameters).error();
  // NewSegment gets no website or type member; the website goes to create_segment as a separate
  // argument instead.
  api::NewSegment segment{.name = args.name};
  // Without --body, segment.parameters keeps the value it has in the NewSegment initialiser.
  if (*parameters) segment.parameters = std::move(**parameters);
  return ctx.show_change(api::create_segment(ctx.website(), segment), "Segment created",
                         {{"ID", "id"}, {"Name", "name"}});
}

// name and parameters both stay optional, so an update may send either, both or neither, always
// under the current website.
Result<void, CliError> run_update(const SegmentsUpdate& args, Context& ctx) {
  auto parameters = read_json_arg_if_given(args.body, k_invalid_body, ctx.in.get());
  if (!parameters) return std::move(parameters).error();
  return ctx.show_change(api::update_segment(ctx.website(), args.id, {args.name, std::move(*parameters)}),
                         "Segment updated", {{"ID", "id"}});
}

// The website id is sent with the segment id, and the success text shows the id as typed.
Result<void, CliError> run_delete(const SegmentsDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_segment(ctx.website(), args.id), "Segment {} deleted", args.id);
}

}  // namespace

// Built once, on the first call, as a function-local static; each later call returns a reference
// to the same object.
const Unit<SegmentsCommand>& describe(tag<SegmentsCommand>) {
  static const Group<SegmentsCommand> segments = [] {
    Group<SegmentsCommand> declared(command_name(tag<SegmentsCommand>{}));
    // k_needs_website is declared for the whole group, since every subcommand here sends
    // ctx.website().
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
