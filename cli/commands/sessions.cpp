// sessions: list, get, activity, properties, stats, weekly, replays and data (properties,
// values). The replays view runs beside the replay printer, in replays.cpp.
#include "cli/commands/sessions.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "api/sessions.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/commands/replays.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

// Help texts shared by several views: the session id by every session_view, and the two dates by
// dated_view and by activity, which marks its own dates required.
constexpr const char* k_session_id_help = "Session ID";
constexpr const char* k_start_help = "Start date (required)";
constexpr const char* k_end_help = "End date (required)";

// The list's dates are optional and a period may stand in for them; ctx.range resolves all three
// into one range, which goes into the request with paging_of's page and page size and the optional
// query text.
Result<void, CliError> run_list(const SessionsList& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end, args.period);
  // An unresolved date expression returns its error here, before the request is built, so nothing
  // is sent.
  if (!range) return std::move(range).error();
  // Each pair names a column heading and the answer member shown in it.
  return ctx.show_list(
      api::list_sessions(ctx.website(), {std::move(*range), {paging_of(args), args.query}}), "Sessions",
      {{"ID", "id"}, {"Browser", "browser"}, {"OS", "os"}, {"Country", "country"}, {"Created", "createdAt"}});
}

// No dates: the id is sent as typed, and the answer is shown under the heading "Session".
Result<void, CliError> run_get(const SessionsGet& args, Context& ctx) {
  return ctx.show_value(api::get_session(ctx.website(), args.session_id), "Session");
}

Result<void, CliError> run_activity(const SessionsActivity& args, Context& ctx) {
  // No period here: activity only has -s and -e, both required by its declaration.
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  return ctx.show_value(api::get_session_activity(ctx.website(), args.session_id, *range), "Session Activity");
}

Result<void, CliError> run_properties(const SessionsProperties& args, Context& ctx) {
  return ctx.show_value(api::get_session_properties(ctx.website(), args.session_id), "Session Properties");
}

Result<void, CliError> run_stats(const SessionsStats& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // The optional url and country filters travel with the range; url is the page filter declared on
  // stats, not the global server option.
  return ctx.show_value(api::get_session_stats(ctx.website(), {std::move(*range), args.url, args.country}),
                        "Session Stats");
}

Result<void, CliError> run_weekly(const SessionsWeekly& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // tz is a required option, so the record keeps it as a plain string beside the range.
  return ctx.show_value(api::get_weekly_sessions(ctx.website(), {std::move(*range), args.tz}), "Weekly Sessions");
}

Result<void, CliError> run_data_properties(const SessionDataProperties& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  return ctx.show_value(api::get_session_data_properties(ctx.website(), *range), "Session Data Properties");
}

Result<void, CliError> run_data_values(const SessionDataValues& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // property_name, optional, is passed with the range; the properties view sends the range alone.
  return ctx.show_value(api::get_session_data_values(ctx.website(), {std::move(*range), args.property_name}),
                        "Session Data Values");
}

// A view of one session: its id as the only argument.
template <class R>
Sub<R> session_view(std::string name, Runner<R> run, std::string about) {
  // Builds a subcommand whose single positional argument, session_id, is required and fills
  // R::session_id, so R must have that member; callers chain further options onto the returned
  // view, as activity and replays do.
  Sub<R> view(std::move(name), run);
  view.about(std::move(about)).arg(pos("session_id", &R::session_id).required().help(k_session_id_help));
  return view;
}

// A view over required dates, -s and -e.
template <class R>
Sub<R> dated_view(std::string name, Runner<R> run, std::string about) {
  // Both dates are required here, which is why the records built with this template keep start and
  // end as plain strings rather than optionals.
  Sub<R> view(std::move(name), run);
  view.about(std::move(about))
      .arg(start_opt(&R::start, k_start_help).required())
      .arg(end_opt(&R::end, k_end_help).required());
  return view;
}

Group<SessionDataCommand> declare_session_data() {
  // Nested group: `sessions data properties` and `sessions data values` both need -s and -e.
  Group<SessionDataCommand> data("data");
  data.about("Session data operations")
      .sub(dated_view<SessionDataProperties>("properties", run_data_properties, "Get session data properties"))
      .sub(dated_view<SessionDataValues>("values", run_data_values, "Get session data values")
               .arg(opt("property_name", &SessionDataValues::property_name).help("Property name filter")));
  return data;
}

}  // namespace

// The group is built once, on the first call, by the immediately invoked lambda; C++ runs the
// initialisation of a function-local static only once even with concurrent callers, and each later
// call returns the same object.
const Unit<SessionsCommand>& describe(tag<SessionsCommand>) {
  static const Group<SessionsCommand> sessions = [] {
    Group<SessionsCommand> declared(command_name(tag<SessionsCommand>{}));
    // The website need is declared once on the group; the runners shown in this file each read
    // ctx.website().
    declared.about("Session analytics")
        .needs(k_needs_website)
        .sub(Sub<SessionsList>("list", run_list)
                 .about("List sessions")
                 .arg(start_opt(&SessionsList::start))
                 .arg(end_opt(&SessionsList::end))
                 .arg(period_opt(&SessionsList::period))
                 .arg(opt("query", &SessionsList::query))
                 .arg(page_opt(&SessionsList::page))
                 .arg(page_size_opt(&SessionsList::page_size)))
        .sub(session_view<SessionsGet>("get", run_get, "Get session details"))
        .sub(session_view<SessionsActivity>("activity", run_activity, "Session activity log")
                 .arg(start_opt(&SessionsActivity::start, k_start_help).required())
                 .arg(end_opt(&SessionsActivity::end, k_end_help).required()))
        .sub(session_view<SessionsProperties>("properties", run_properties, "Session properties"))
        // Its own --url shadows the global one at this level; the two never fill each other.
        .sub(dated_view<SessionsStats>("stats", run_stats, "Session statistics")
                 .arg(opt("url", &SessionsStats::url))
                 .arg(opt("country", &SessionsStats::country)))
        .sub(dated_view<SessionsWeekly>("weekly", run_weekly, "Weekly session summary")
                 .arg(opt("tz", &SessionsWeekly::tz).required().help("Timezone (required)")))
        .sub(session_view<SessionsReplays>("replays", run_session_replays,
                                           "Replays for a specific session (with playback links)")
                 .arg(start_opt(&SessionsReplays::start, "Start date/time or relative (e.g. 7d, today)"))
                 .arg(end_opt(&SessionsReplays::end, "End date/time")))
        .sub(declare_session_data());
    return declared;
  }();
  return sessions;
}

}  // namespace vaxtel::cli
