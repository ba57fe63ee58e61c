// reports: list, get, create, update, delete and the nine report runners.
#include "cli/commands/reports.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/reports.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

namespace {

// One help text shared by the --body option of create, update and all nine runners.
constexpr const char* k_body_help = "Report body JSON or @file.json";
// The reader's description of the parse error is appended to this prefix.
constexpr const char* k_invalid_body = "Invalid JSON body: ";

// Each kind's subcommand name, which is also its report type in the path and the
// heading, and its about text; in the order of ReportKind.
struct KindTexts {
  const char* name;
  const char* about;
};
// Indexed by ReportKind's underlying value, so the entries must stay in the enum's declaration
// order: ReportKind::utm is 7 and k_kinds[7] is {"utm", ...}. A new kind needs a new enumerator,
// an entry here with the size raised from 9, an alternative in ReportsCommand and a runner call in
// describe.
constexpr std::array<KindTexts, 9> k_kinds = {{
    {"breakdown", "Run a breakdown report"},
    {"funnel", "Run a funnel report"},
    {"goal", "Run a goals report"},
    {"retention", "Run a retention report"},
    {"attribution", "Run an attribution report"},
    {"journey", "Run a journey report"},
    {"revenue", "Run a revenue report"},
    {"utm", "Run a UTM report"},
    {"performance", "Run a performance (web vitals) report"},
}};

// Defined only for the nine enumerators, whose values 0 to 8 match the array's indices.
constexpr const KindTexts& texts_of(ReportKind kind) { return k_kinds[static_cast<std::size_t>(kind)]; }

// The list is scoped to the current website and shown in four columns.
Result<void, CliError> run_list(const ReportsList& args, Context& ctx) {
  return ctx.show_list(api::list_reports(ctx.website(), paging_of(args)), "Reports",
                       {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}, {"Created", "createdAt"}});
}

// Unlike the list, the lookup sends only the report id, not the website.
Result<void, CliError> run_get(const ReportsGet& args, Context& ctx) {
  return ctx.show_object(
      api::get_report(args.id), "Report",
      {{"ID", "id"}, {"Name", "name"}, {"Type", "type"}, {"Created", "createdAt", MemberRule::text_if_given}});
}

// The outer Result of read_json_arg_if_given reports a read or parse failure, and its inner
// optional reports whether --body was given, so a bad body fails here before anything is sent.
Result<void, CliError> run_create(const ReportsCreate& args, Context& ctx) {
  auto parameters = read_json_arg_if_given(args.body, k_invalid_body, ctx.in.get());
  if (!parameters) return std::move(parameters).error();
  // The website comes from the context, and report_type is sent as typed without being checked
  // against the nine kinds.
  api::NewReport report{.website_id = ctx.website(), .type = args.report_type, .name = args.name};
  // Without --body, report.parameters is left as the NewReport initialiser leaves it.
  if (*parameters) report.parameters = std::move(**parameters);
  return ctx.show_change(api::create_report(report), "Report created", {{"ID", "id"}, {"Name", "name"}});
}

// Both name and parameters are passed on as optionals, so an update may carry either, both or
// neither.
Result<void, CliError> run_update(const ReportsUpdate& args, Context& ctx) {
  auto parameters = read_json_arg_if_given(args.body, k_invalid_body, ctx.in.get());
  if (!parameters) return std::move(parameters).error();
  return ctx.show_change(api::update_report(args.id, {args.name, std::move(*parameters)}), "Report updated",
                         {{"ID", "id"}});
}

// Deletion sends only the id; the success text gets the id as typed.
Result<void, CliError> run_delete(const ReportsDelete& args, Context& ctx) {
  return ctx.show_deletion(api::delete_report(args.id), "Report {} deleted", args.id);
}

// Runs a report of `report_type` with the body argument `body`: an object without a
// member named exactly "websiteId" gets the website id; any other value goes as it is.
// The answer goes to standard output in both modes, so scripts read the same document.
Result<void, CliError> run_report(Context& ctx, std::string_view report_type, std::string_view body) {
  // ctx.in is handed to the reader so that a body of "@-" can be read from it.
  auto document = read_json_arg(body, k_invalid_body, ctx.in.get());
  if (!document) return std::move(document).error();
  // contains tests only that the member is present, so {"websiteId": null} keeps its null.
  // {"steps": []} becomes {"steps": [], "websiteId": <website>}, while an array or a string body
  // is sent unchanged.
  if (document->is_object() && !document->contains("websiteId")) (*document)["websiteId"] = ctx.website();
  // The heading is "Report: " followed by the kind's name, e.g. "Report: funnel".
  return ctx.show_json(api::execute_report(report_type, *document), fmt::format("Report: {}", report_type));
}

// Fixing K at compile time gives each kind its own function, which matches the record type
// ReportRun<K> that Sub<ReportRun<K>> expects.
template <ReportKind K>
Result<void, CliError> run_kind(const ReportRun<K>& args, Context& ctx) {
  return run_report(ctx, texts_of(K).name, args.body);
}

// Unlike on create and update, --body is required here, since a runner has nothing else to send.
template <ReportKind K>
Sub<ReportRun<K>> runner() {
  Sub<ReportRun<K>> run(texts_of(K).name, run_kind<K>);
  run.about(texts_of(K).about).arg(opt("body", &ReportRun<K>::body).required().help(k_body_help));
  return run;
}

}  // namespace

// Built once, on the first call, as a function-local static; the runners follow the management
// subcommands in ReportKind order.
const Unit<ReportsCommand>& describe(tag<ReportsCommand>) {
  static const Group<ReportsCommand> reports = [] {
    Group<ReportsCommand> declared(command_name(tag<ReportsCommand>{}));
    declared.about("Report management and generation")
        .needs(k_needs_website)
        .sub(Sub<ReportsList>("list", run_list)
                 .about("List reports")
                 .arg(page_opt(&ReportsList::page))
                 .arg(page_size_opt(&ReportsList::page_size)))
        .sub(Sub<ReportsGet>("get", run_get)
                 .about("Get report details")
                 .arg(pos("id", &ReportsGet::id).required().help("Report ID")))
        .sub(Sub<ReportsCreate>("create", run_create)
                 .about("Create a report")
                 .arg(opt("report_type", &ReportsCreate::report_type).long_name("type").required().help("Report type"))
                 .arg(opt("name", &ReportsCreate::name).required().help("Report name"))
                 .arg(opt("body", &ReportsCreate::body).help(k_body_help)))
        .sub(Sub<ReportsUpdate>("update", run_update)
                 .about("Update a report")
                 .arg(pos("id", &ReportsUpdate::id).required().help("Report ID"))
                 .arg(opt("name", &ReportsUpdate::name))
                 .arg(opt("body", &ReportsUpdate::body).help(k_body_help)))
        .sub(Sub<ReportsDelete>("delete", run_delete)
                 .about("Delete a report")
                 .arg(pos("id", &ReportsDelete::id).required().help("Report ID")))
        .sub(runner<ReportKind::breakdown>())
        .sub(runner<ReportKind::funnel>())
        .sub(runner<ReportKind::goal>())
        .sub(runner<ReportKind::retention>())
        .sub(runner<ReportKind::attribution>())
        .sub(runner<ReportKind::journey>())
        .sub(runner<ReportKind::revenue>())
        .sub(runner<ReportKind::utm>())
        .sub(runner<ReportKind::performance>());
    return declared;
  }();
  return reports;
}

}  // namespace vaxtel::cli
