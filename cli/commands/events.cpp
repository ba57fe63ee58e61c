// events: list, series and the event-data views.
#include "cli/commands/events.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/events.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/context.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// A member of any kind as compact JSON (null included) when `element` is an object holding
// it, else "-".
std::string count_cell(const json& element) {
  // Gives "-" for anything that is not an object or lacks "y"; otherwise the member as compact
  // JSON, so {"x":"t","y":3} gives "3", {"y":null} gives "null" and a bare 3 gives "-".
  if (!element.is_object()) return "-";
  const auto member = element.find("y");
  if (member == element.end()) return "-";
  return compact_json(*member);
}

Result<void, CliError> run_list(const EventsList& args, Context& ctx) {
  // The date options and period resolve into one range first; a failure is returned before any
  // request is built.
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  // paging_of takes the page and page size from the record, and the optional query text is passed
  // beside them.
  return ctx.show_list(api::events(ctx.website(), {std::move(*range), {paging_of(args), args.query}}), "Events",
                       {{"Event", "eventName"}, {"Created", "createdAt"}, {"URL", "url"}});
}

// `unit` defaults to "day" and goes to the server as typed, with the optional time zone.
Result<void, CliError> run_series(const EventsSeries& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end, args.period);
  if (!range) return std::move(range).error();
  // Only a bare array is a series; a wrapped one is shown whole.
  return ctx.show_list(api::event_series(ctx.website(), {std::move(*range), args.unit, args.tz}), "Event Series",
                       {{"Time", "x"}, {.label = "Count", .text = count_cell}}, {.rows = ListRows::array});
}

Result<void, CliError> run_data_list(const EventDataList& args, Context& ctx) {
  // The data views resolve only start and end; they take no period option.
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // The optional event name filters the list, and paging comes from the record as in `events
  // list`.
  return ctx.show_value(api::event_data_events(ctx.website(), {std::move(*range), args.event, paging_of(args)}),
                        "Event Data");
}

Result<void, CliError> run_data_fields(const EventDataFields& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // Fields, properties and stats send nothing but the resolved range.
  return ctx.show_value(api::event_data_fields(ctx.website(), *range), "Event Data Fields");
}

Result<void, CliError> run_data_properties(const EventDataProperties& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  return ctx.show_value(api::event_data_properties(ctx.website(), *range), "Event Data Properties");
}

Result<void, CliError> run_data_values(const EventDataValues& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  // Event and property name are both required options, so neither is empty-by-omission here.
  return ctx.show_value(api::event_data_values(ctx.website(), {std::move(*range), args.event, args.property_name}),
                        "Event Data Values");
}

Result<void, CliError> run_data_stats(const EventDataStats& args, Context& ctx) {
  auto range = ctx.range(args.start, args.end);
  if (!range) return std::move(range).error();
  return ctx.show_value(api::event_data_stats(ctx.website(), *range), "Event Data Stats");
}

Result<void, CliError> run_data_get(const EventDataGet& args, Context& ctx) {
  // The one view that resolves no range; it sends only the record's id and prints the answer
  // generically.
  return ctx.show_value(api::event_data(ctx.website(), args.event_id), "Event Data");
}

template <class R>
Sub<R> start_end_view(std::string name, Runner<R> run, std::string about) {
  Sub<R> view(std::move(name), run);
  view.about(std::move(about)).arg(start_opt(&R::start)).arg(end_opt(&R::end));
  return view;
}

Group<EventDataCommand> declare_event_data() {
  // Named "data" here, so it is reached as `events data ...` under the outer group.
  Group<EventDataCommand> data("data");
  data.about("Event data operations")
      .sub(Sub<EventDataList>("list", run_data_list)
               .about("List event data")
               .arg(start_opt(&EventDataList::start))
               .arg(end_opt(&EventDataList::end))
               .arg(opt("event", &EventDataList::event))
               .arg(page_opt(&EventDataList::page))
               .arg(page_size_opt(&EventDataList::page_size)))
      .sub(start_end_view<EventDataFields>("fields", run_data_fields, "List event data fields"))
      .sub(start_end_view<EventDataProperties>("properties", run_data_properties, "List event data properties"))
      .sub(Sub<EventDataValues>("values", run_data_values)
               .about("List event data values for a property")
               .arg(opt("event", &EventDataValues::event).required().help("Event name"))
               .arg(opt("property_name", &EventDataValues::property_name).required().help("Property name"))
               .arg(start_opt(&EventDataValues::start))
               .arg(end_opt(&EventDataValues::end)))
      .sub(start_end_view<EventDataStats>("stats", run_data_stats, "Event data stats"))
      .sub(Sub<EventDataGet>("get", run_data_get)
               .about("Get a specific event data record")
               .arg(pos("event_id", &EventDataGet::event_id).required().help("Event data ID")));
  return data;
}

}  // namespace

const Unit<EventsCommand>& describe(tag<EventsCommand>) {
  // The group's website requirement is declared once on the group rather than on each subcommand;
  // every runner here calls ctx.website().
  static const Group<EventsCommand> events = [] {
    Group<EventsCommand> declared(command_name(tag<EventsCommand>{}));
    declared.about("Event tracking data")
        .needs(k_needs_website)
        .sub(Sub<EventsList>("list", run_list)
                 .about("List events")
                 .arg(start_opt(&EventsList::start))
                 .arg(end_opt(&EventsList::end))
                 .arg(period_opt(&EventsList::period))
                 .arg(opt("query", &EventsList::query))
                 .arg(page_opt(&EventsList::page))
                 .arg(page_size_opt(&EventsList::page_size)))
        .sub(Sub<EventsSeries>("series", run_series)
                 .about("Event time series")
                 .arg(start_opt(&EventsSeries::start))
                 .arg(end_opt(&EventsSeries::end))
                 .arg(period_opt(&EventsSeries::period))
                 .arg(opt("unit", &EventsSeries::unit).help("Time unit (hour, day, week, month, year)"))
                 .arg(opt("tz", &EventsSeries::tz)))
        .sub(declare_event_data());
    return declared;
  }();
  return events;
}

}  // namespace vaxtel::cli
