// events: list, series and the event-data views.
#include "commands/events.hpp"

#include "commands/common_args.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

// Fills the start and end optionals of any record that has those two fields, and leaves a field
// empty when its option was not given. fields, properties and stats use it because their
// definitions carry only start_arg and end_arg.
template <class Record>
Record read_start_end(argparse::Matches& m) {
  Record record;
  record.start = m.take_text("start");
  record.end = m.take_text("end");
  return record;
}

}  // namespace

// Returns `data` with six subcommands. The event option is optional under list but required under
// values, and get takes its id as a required positional.
Command build_event_data_commands(Command data) {
  data.subcommand(Command("list")
                      .about("List event data")
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(Arg::option("event"))
                      .arg(page_arg())
                      .arg(page_size_arg()))
      .subcommand(Command("fields").about("List event data fields").arg(start_arg()).arg(end_arg()))
      .subcommand(Command("properties").about("List event data properties").arg(start_arg()).arg(end_arg()))
      .subcommand(Command("values")
                      .about("List event data values for a property")
                      .arg(Arg::option("event").required().help("Event name"))
                      .arg(Arg::option("property_name").required().help("Property name"))
                      .arg(start_arg())
                      .arg(end_arg()))
      .subcommand(Command("stats").about("Event data stats").arg(start_arg()).arg(end_arg()))
      .subcommand(Command("get")
                      .about("Get a specific event data record")
                      .arg(Arg::positional("event_id").required().help("Event data ID")));
  return data;
}

Command build_events_commands(Command events) {
  // The nested data command is finished here, with require_subcommand and help_when_bare, before
  // it is moved into events as the third subcommand.
  Command data = build_event_data_commands(Command("data"));
  data.require_subcommand().help_when_bare().about("Event data operations");
  // series gives unit a default of day, so its reader can require the value even when the user
  // leaves out --unit.
  events
      .subcommand(Command("list")
                      .about("List events")
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(period_arg())
                      .arg(Arg::option("query"))
                      .arg(page_arg())
                      .arg(page_size_arg()))
      .subcommand(Command("series")
                      .about("Event time series")
                      .arg(start_arg())
                      .arg(end_arg())
                      .arg(period_arg())
                      .arg(Arg::option("unit").default_value("day").help("Time unit (hour, day, week, month, year)"))
                      .arg(Arg::option("tz")))
      .subcommand(std::move(data));
  return events;
}

// Reads the matches of `events data`. Each branch takes its own options from the subcommand's
// matches, and any name not in the definition ends in an invalid-subcommand error.
Result<EventDataCommand, ReadError> parse_event_data_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "list") {
    EventDataList list;
    list.start = m.take_text("start");
    list.end = m.take_text("end");
    list.event = m.take_text("event");
    list.page = m.take_i64("page");
    list.page_size = m.take_i64("page_size");
    return EventDataCommand{std::move(list)};
  }
  if (sub->name == "fields") return EventDataCommand{read_start_end<EventDataFields>(m)};
  if (sub->name == "properties") return EventDataCommand{read_start_end<EventDataProperties>(m)};
  // Both required options are checked before any optional one is taken; when both are missing, the
  // error names event.
  if (sub->name == "values") {
    auto event = argparse::require_text(m, "event");
    if (!event) return event.error();
    auto property_name = argparse::require_text(m, "property_name");
    if (!property_name) return property_name.error();
    // Aggregate initialization fills the fields in declaration order from these four values, so
    // their order here must follow EventDataValues.
    EventDataValues values{std::move(*event), std::move(*property_name), m.take_text("start"), m.take_text("end")};
    return EventDataCommand{std::move(values)};
  }
  if (sub->name == "stats") return EventDataCommand{read_start_end<EventDataStats>(m)};
  if (sub->name == "get") {
    auto event_id = argparse::require_text(m, "event_id");
    if (!event_id) return event_id.error();
    return EventDataCommand{EventDataGet{std::move(*event_id)}};
  }
  return argparse::invalid_subcommand_error(sub->name);
}

// Reads the matches of `events`. list and series are read in place, while data hands its nested
// matches to parse_event_data_command.
Result<EventsCommand, ReadError> parse_events_command(argparse::Matches& matches) {
  auto sub = matches.take_subcommand();
  if (!sub) return argparse::missing_subcommand_error();
  argparse::Matches& m = sub->matches;
  if (sub->name == "list") {
    EventsList list;
    list.start = m.take_text("start");
    list.end = m.take_text("end");
    list.period = m.take_text("period");
    list.query = m.take_text("query");
    list.page = m.take_i64("page");
    list.page_size = m.take_i64("page_size");
    return EventsCommand{std::move(list)};
  }
  if (sub->name == "series") {
    EventsSeries series;
    series.start = m.take_text("start");
    series.end = m.take_text("end");
    series.period = m.take_text("period");
    // The definition gives unit a default of day, so a plain `events series` still yields a value
    // here.
    auto unit = argparse::require_text(m, "unit");
    if (!unit) return unit.error();
    series.unit = std::move(*unit);
    series.tz = m.take_text("tz");
    return EventsCommand{std::move(series)};
  }
  if (sub->name == "data") {
    // Errors from the nested reader are returned unchanged, so a missing subcommand under data is
    // reported the same way as one under events.
    auto data = parse_event_data_command(m);
    if (!data) return data.error();
    return EventsCommand{EventsData{std::move(*data)}};
  }
  return argparse::invalid_subcommand_error(sub->name);
}

}  // namespace vaxtel::cli
