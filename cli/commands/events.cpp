// events: list, series and the event-data views.
#include "cli/commands/events.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands/common_args.hpp"
#include "cli/query_pairs.hpp"
#include "api/events.hpp"

namespace vaxtel::cli {

using argparse::Arg;
using argparse::Command;
using argparse::ReadError;

namespace {

template <class Record>
Record read_start_end(argparse::Matches& m) {
  Record record;
  record.start = m.take_text("start");
  record.end = m.take_text("end");
  return record;
}

}  // namespace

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
  Command data = build_event_data_commands(Command("data"));
  data.require_subcommand().help_when_bare().about("Event data operations");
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
  if (sub->name == "values") {
    auto event = argparse::require_text(m, "event");
    if (!event) return event.error();
    auto property_name = argparse::require_text(m, "property_name");
    if (!property_name) return property_name.error();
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
    auto unit = argparse::require_text(m, "unit");
    if (!unit) return unit.error();
    series.unit = std::move(*unit);
    series.tz = m.take_text("tz");
    return EventsCommand{std::move(series)};
  }
  if (sub->name == "data") {
    auto data = parse_event_data_command(m);
    if (!data) return data.error();
    return EventsCommand{EventsData{std::move(*data)}};
  }
  return argparse::invalid_subcommand_error(sub->name);
}

namespace {

using nlohmann::json;

// A member's text when `element` is an object holding it as a string, else "-".
std::string string_cell(const json& element, std::string_view key) {
  if (!element.is_object()) return "-";
  const auto member = element.find(key);
  if (member == element.end() || !member->is_string()) return "-";
  return member->get<std::string>();
}

// A member of any kind as compact JSON (null included) when `element` is an object holding
// it, else "-".
std::string any_cell(const json& element, std::string_view key) {
  if (!element.is_object()) return "-";
  const auto member = element.find(key);
  if (member == element.end()) return "-";
  return compact_json(*member);
}

// The rows of an event list: the answer itself when it is an array, or its "data" member
// when that is one; null for any other answer.
const json* event_list_rows(const json& answer) {
  if (answer.is_array()) return &answer;
  if (answer.is_object()) {
    const auto data = answer.find("data");
    if (data != answer.end() && data->is_array()) return &*data;
  }
  return nullptr;
}

// One subcommand: its heading, the client call that sends it, and how its answer is shown.
class EventsRunner {
 public:
  EventsRunner(const api::ApiClient& client, std::string_view website_id, OutputMode mode, Output& out,
               const Clock& now)
      : m_client(client), m_website_id(website_id), m_mode(mode), m_out(out), m_now(now) {}

  Result<void, CliError> operator()(const EventsList& args) {
    auto pairs = range_pairs(args.start, args.end, args.period, m_now);
    if (!pairs) return std::move(pairs).error();
    add_if_given(*pairs, "page", args.page);
    add_if_given(*pairs, "pageSize", args.page_size);
    add_if_given(*pairs, "query", args.query);
    auto answer = api::get_events(m_client, m_website_id, *pairs);
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) return print_json(*answer);
    m_out.print_heading("Events");
    const json* elements = event_list_rows(*answer);
    if (elements == nullptr) {
      m_out.print_json(*answer);
      return {};
    }
    std::vector<TableRow> rows;
    rows.reserve(elements->size());
    for (const auto& element : *elements) {
      rows.push_back(
          {string_cell(element, "eventName"), string_cell(element, "createdAt"), string_cell(element, "url")});
    }
    m_out.print_table({"Event", "Created", "URL"}, rows);
    return {};
  }

  Result<void, CliError> operator()(const EventsSeries& args) {
    auto pairs = range_pairs(args.start, args.end, args.period, m_now);
    if (!pairs) return std::move(pairs).error();
    pairs->emplace_back("unit", args.unit);
    add_if_given(*pairs, "timezone", args.tz);
    auto answer = api::get_event_series(m_client, m_website_id, *pairs);
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) return print_json(*answer);
    m_out.print_heading("Event Series");
    // Only a bare array is a series; a wrapped one is shown whole.
    if (!answer->is_array()) {
      m_out.print_json(*answer);
      return {};
    }
    std::vector<TableRow> rows;
    rows.reserve(answer->size());
    for (const auto& element : *answer) rows.push_back({string_cell(element, "x"), any_cell(element, "y")});
    m_out.print_table({"Time", "Count"}, rows);
    return {};
  }

  Result<void, CliError> operator()(const EventsData& data) { return std::visit(*this, data.command); }

  Result<void, CliError> operator()(const EventDataList& args) {
    auto pairs = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!pairs) return std::move(pairs).error();
    add_if_given(*pairs, "event", args.event);
    add_if_given(*pairs, "page", args.page);
    add_if_given(*pairs, "pageSize", args.page_size);
    return show("Event Data", api::get_event_data_events(m_client, m_website_id, *pairs));
  }

  Result<void, CliError> operator()(const EventDataFields& args) {
    auto pairs = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!pairs) return std::move(pairs).error();
    return show("Event Data Fields", api::get_event_data_fields(m_client, m_website_id, *pairs));
  }

  Result<void, CliError> operator()(const EventDataProperties& args) {
    auto pairs = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!pairs) return std::move(pairs).error();
    return show("Event Data Properties", api::get_event_data_properties(m_client, m_website_id, *pairs));
  }

  Result<void, CliError> operator()(const EventDataValues& args) {
    auto pairs = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!pairs) return std::move(pairs).error();
    pairs->emplace_back("eventName", args.event);
    pairs->emplace_back("propertyName", args.property_name);
    return show("Event Data Values", api::get_event_data_values(m_client, m_website_id, *pairs));
  }

  Result<void, CliError> operator()(const EventDataStats& args) {
    auto pairs = range_pairs(args.start, args.end, std::nullopt, m_now);
    if (!pairs) return std::move(pairs).error();
    return show("Event Data Stats", api::get_event_data_stats(m_client, m_website_id, *pairs));
  }

  Result<void, CliError> operator()(const EventDataGet& args) {
    return show("Event Data", api::get_event_data(m_client, m_website_id, args.event_id));
  }

 private:
  bool json_mode() const { return m_mode == OutputMode::Json; }

  Result<void, CliError> print_json(const json& answer) {
    m_out.print_json(answer);
    return {};
  }

  // A data view: the answer in whatever shape it came, under its heading.
  Result<void, CliError> show(std::string_view heading, api::ApiResult<json> answer) {
    if (!answer) return CliError(std::move(answer).error());
    if (json_mode()) return print_json(*answer);
    m_out.print(render_heading(heading, m_out.style()) + render_value(*answer, m_out.style()));
    return {};
  }

  const api::ApiClient& m_client;
  std::string_view m_website_id;
  OutputMode m_mode;
  Output& m_out;
  const Clock& m_now;
};

}  // namespace

Result<void, CliError> run_events_command(const api::ApiClient& client, const EventsCommand& command,
                                          std::string_view website_id, OutputMode mode, Output& out,
                                          const Clock& now) {
  return std::visit(EventsRunner(client, website_id, mode, out, now), command);
}

}  // namespace vaxtel::cli
