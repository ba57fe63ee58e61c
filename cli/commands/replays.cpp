// replays: list, the replay printer, and the replays of one session.
#include "cli/commands/replays.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/replays.hpp"
#include "api/text.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/commands/sessions.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

constexpr const char* k_list_after_help =
    "Each replay prints a playback URL \xE2\x80\x94 open it in a browser (logged in to\n"
    "Vaxtel) to watch the session. Use --json to get the playbackUrl field.\n"
    "\n"
    "Examples:\n"
    "  vaxtel replays list -w <website-id> -s 7d\n"
    "  vaxtel replays list --json | jq '.[].playbackUrl'\n";

// A member "duration" in milliseconds as a number: a JSON number, or a string holding a
// decimal floating-point number; anything else counts as 0.
double duration_millis(const nlohmann::json& item) {
  if (!item.is_object()) return 0;
  const auto found = item.find("duration");
  if (found == item.end()) return 0;
  if (found->is_number()) return found->get<double>();
  if (!found->is_string()) return 0;
  std::string_view text = found->get_ref<const std::string&>();
  // read_double takes no "+" and takes "nan(...)"; a number written by hand does the opposite.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.find('(') != std::string_view::npos) return 0;
  const auto [value, error] = api::read_double(text);
  return error == std::errc() ? value : 0;
}

// Whole seconds of `millis`, rounded half away from zero: 0 for negative and not-a-number
// values, the largest count for those beyond it. Done here rather than with std::round,
// whose libm the program otherwise never loads.
std::uint64_t whole_seconds(double millis) {
  const double seconds = millis / 1000.0;
  if (!(seconds > 0)) return 0;
  if (seconds >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  auto whole = static_cast<std::uint64_t>(seconds);
  // Exact: below 2^52 both are representable and `whole` is within 1 of `seconds`; above,
  // `seconds` is a whole number.
  if (seconds - static_cast<double>(whole) >= 0.5) ++whole;
  return whole;
}

// "{minutes}:{seconds:02}", the seconds rounded half away from zero; minutes never roll
// over into hours. Negative and not-a-number durations are 0:00.
std::string duration_text(const nlohmann::json& item) {
  const std::uint64_t whole = whole_seconds(duration_millis(item));
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

}  // namespace

void print_replays(const nlohmann::json& response, std::string_view base_url, std::string_view website_id,
                   Output& out) {
  const RowLink playback{.label = "Playback", .name = "playbackUrl", .key = "id", .make = [&](std::string_view id) {
                           return server_link(base_url, "/websites/{}/replays/{}", {website_id, id});
                         }};
  out.print_blocks(response, {.heading = "Session Replays",
                              .none = "(no replays \xE2\x80\x94 session recording may be disabled for this site)",
                              .fields = {{"Session", "sessionId", MemberRule::any},
                                         {"When", "createdAt", MemberRule::any},
                                         {"Country", "country", MemberRule::any},
                                         {"Events", "eventCount", MemberRule::any},
                                         {.label = "Duration", .text = duration_text},
                                         playback.field()},
                              .link = playback});
}

Result<void, CliError> run_session_replays(const SessionsReplays& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  auto response = ctx.send(api::get_session_replays(ctx.website(), args.session_id, *range));
  if (!response) return std::move(response).error();
  print_replays(*response, ctx.client().base_url(), ctx.website(), ctx.out);
  return {};
}

namespace {

Result<void, CliError> run_list(const ReplaysList& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  auto response = ctx.send(api::replays(ctx.website(), {std::move(*range), paging_of(args)}));
  if (!response) return std::move(response).error();
  print_replays(*response, ctx.client().base_url(), ctx.website(), ctx.out);
  return {};
}

}  // namespace

const Unit<ReplaysCommand>& describe(tag<ReplaysCommand>) {
  static const Group<ReplaysCommand> replays = [] {
    Group<ReplaysCommand> declared(command_name(tag<ReplaysCommand>{}));
    declared.about("Session replays (list recordings + playback links)")
        .needs(k_needs_website)
        .sub(Sub<ReplaysList>("list", run_list)
                 .about("List recorded session replays for the default website")
                 .after_help(k_list_after_help)
                 .arg(start_opt(&ReplaysList::start, "Start date/time or relative (e.g. 7d, today)"))
                 .arg(end_opt(&ReplaysList::end, "End date/time"))
                 .arg(period_opt(&ReplaysList::period, "Period shorthand (7d, 30d, 90d, 1y)"))
                 .arg(page_opt(&ReplaysList::page))
                 .arg(page_size_opt(&ReplaysList::page_size)));
    return declared;
  }();
  return replays;
}

}  // namespace vaxtel::cli
