// boards: list, get, components, scaffold, create, update and delete; the widget catalogue
// and the board-document checks.
#include "cli/commands/boards.hpp"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/boards.hpp"
#include "api/utf8.hpp"
#include "cli/commands/common_args.hpp"
#include "cli/commands/stats.hpp"
#include "cli/context.hpp"
#include "cli/value_args.hpp"

namespace vaxtel::cli {

namespace {

using nlohmann::json;

// The metric types a MetricsTable shows, which are also the ones a board document may name.
constexpr std::array<std::string_view, 19> k_metric_types = {
    "path",    "entry", "exit",   "referrer", "domain",   "title",   "query",  "event", "tag",    "hostname",
    "browser", "os",    "device", "screen",   "language", "country", "region", "city",  "channel"};

// The row counts a MetricsTable's limit may be set to, kept as text like every prop value;
// render_widget lists them after "one of:", and "10" is the default given below.
constexpr std::array<std::string_view, 4> k_table_limits = {"5", "10", "20", "50"};

// These prop arrays sit at namespace scope because the catalogue's spans point into them and must
// stay valid for the whole run. MetricsTable gets a metric type defaulting to "path" and a limit
// defaulting to "10".
constexpr std::array<WidgetProp, 2> k_metrics_table_props = {{
    {.name = "type", .kind = "select", .options = k_metric_types, .default_value = "path"},
    {.name = "limit", .kind = "select", .options = k_table_limits, .default_value = "10"},
}};

// TextBlock's single prop has no options and an empty default. render_widget shows that default as
// "(empty)", and starter_row writes it as "".
constexpr std::array<WidgetProp, 1> k_text_block_props = {{
    {.name = "text", .kind = "textarea", .options = {}, .default_value = ""},
}};

}  // namespace

// Entries of one category must stay next to each other. render_catalog prints a category heading
// whenever an entry's category differs from the previous one, so a category split across the array
// would be headed twice. Of the seven entries, only EventsChart has website_only set.
const std::array<WidgetSpec, 7> widget_catalog = {{
    {"WebsiteMetricsBar", "Metrics bar", "overview", "Key metrics: views, visitors, bounces, time on site", {}, false},
    {"WebsiteChart", "Website chart", "overview", "Page views and visitors over time", {}, false},
    {"MetricsTable", "Metrics table", "tables", "Top-N table by dimension", k_metrics_table_props, false},
    {"WorldMap", "World map", "visualization", "Geographic distribution of visitors", {}, false},
    {"WeeklyTraffic", "Weekly traffic", "visualization", "Traffic heatmap by day and hour", {}, false},
    {"EventsChart", "Events chart", "visualization", "Custom events over time", {}, true},
    {"TextBlock", "Text", "content", "Free-form text / markdown", k_text_block_props, false},
}};

// A linear scan of the seven entries with exact byte comparison, so "metricstable" or " WorldMap"
// is not found.
const WidgetSpec* find_widget(std::string_view type) {
  const auto found =
      std::find_if(widget_catalog.begin(), widget_catalog.end(), [&](const WidgetSpec& w) { return w.type == type; });
  // The pointer refers into the static catalogue, so callers may keep it for the rest of the run.
  return found == widget_catalog.end() ? nullptr : &*found;
}

// Props keep catalogue order, and "options" is always an array. For TextBlock it is empty rather
// than absent, so a JSON consumer can read it without checking.
json widget_to_json(const WidgetSpec& widget) {
  json props = json::array();
  for (const WidgetProp& prop : widget.props) {
    json options = json::array();
    for (std::string_view option : prop.options) options.push_back(option);
    props.push_back(
        {{"name", prop.name}, {"kind", prop.kind}, {"options", std::move(options)}, {"default", prop.default_value}});
  }
  // The "name" key carries the widget's title ("Metrics table"), while "type" carries the
  // identifier a board document uses.
  return {{"type", widget.type},
          {"name", widget.title},
          {"category", widget.category},
          {"description", widget.description},
          {"websiteOnly", widget.website_only},
          {"props", std::move(props)}};
}

// The prefix is placed in front of the reader's own description when the text is not valid JSON.
Result<json, CliError> parse_board_body(std::string_view body, std::istream& in) {
  return read_json_arg(body, "Invalid board JSON: ", in);
}

// An existing "description" is kept whatever its value, even null. A non-object document is left
// as it is; validate_board then finds no parameters in it and accepts it.
void ensure_board_description(json& document) {
  if (document.is_object() && !document.contains("description")) document["description"] = "";
}

namespace {

// Member `name` of `value` when `value` is an object that has it; null otherwise.
const json* member(const json& value, std::string_view name) {
  // Returning null for non-objects lets callers chain lookups (parameters, then rows) without
  // checking the type at every level.
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

// The check of one placed component at rows[i].columns[j].
Result<void, CliError> check_component(const json& component, std::size_t i, std::size_t j) {
  // A component that is not an object also ends here, because member gives null. For example,
  // "component": "WorldMap" fails with the "has no 'type'" message.
  const json* type = member(component, "type");
  if (type == nullptr || !type->is_string()) {
    return CliError::other(
        fmt::format("rows[{}].columns[{}].component has no 'type' \xE2\x80\x94 run `vaxtel boards components`", i, j));
  }
  const std::string& name = type->get_ref<const std::string&>();
  // The type is checked before any props are looked at, so an unknown widget is reported even when
  // its props are malformed.
  if (find_widget(name) == nullptr) {
    return CliError::other(
        fmt::format("unknown widget '{}' at rows[{}].columns[{}] \xE2\x80\x94 run `vaxtel boards "
                    "components` to list valid widgets (or pass --no-validate)",
                    name, i, j));
  }
  // Only MetricsTable props are examined, and only their "type". Its "limit" and the props of
  // every other widget are sent without checks.
  if (name != "MetricsTable") return {};
  const json* props = member(component, "props");
  const json* metric = props == nullptr ? nullptr : member(*props, "type");
  // A missing props object, props that are not an object, a missing type and an explicit null type
  // all pass. The server then receives the component without a checked metric.
  if (metric == nullptr || metric->is_null()) return {};
  if (!metric->is_string()) {
    return CliError::other(
        fmt::format("MetricsTable props.type must be a string at rows[{}].columns[{}] "
                    "\xE2\x80\x94 run `vaxtel boards components MetricsTable`",
                    i, j));
  }
  const std::string& written = metric->get_ref<const std::string&>();
  // The lookup uses the normalized text, so any spelling normalize_metric_type maps onto one of
  // k_metric_types passes. The error message quotes the text as the user wrote it.
  const std::string metric_type = normalize_metric_type(written);
  if (std::find(k_metric_types.begin(), k_metric_types.end(), metric_type) == k_metric_types.end()) {
    return CliError::other(
        fmt::format("MetricsTable props.type '{}' is not a valid metric type at "
                    "rows[{}].columns[{}] \xE2\x80\x94 run `vaxtel boards components MetricsTable`",
                    written, i, j));
  }
  return {};
}

}  // namespace

Result<void, CliError> validate_board(const json& document) {
  const json* parameters = member(document, "parameters");
  const json* rows = parameters == nullptr ? nullptr : member(*parameters, "rows");
  // A document with no parameters object, or whose rows is not an array, passes unchanged. This
  // includes non-object bodies such as a bare array.
  if (rows == nullptr || !rows->is_array()) return {};
  // Row-major order decides which fault is reported: the first failing component, counted from 0.
  // A bad second row's first cell reads "rows[1].columns[0]".
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const json* columns = member((*rows)[i], "columns");
    // A row without a columns array is skipped rather than reported.
    if (columns == nullptr || !columns->is_array()) continue;
    for (std::size_t j = 0; j < columns->size(); ++j) {
      const json* component = member((*columns)[j], "component");
      // Only a column lacking the "component" member is skipped. "component": null reaches
      // check_component and fails for want of a type.
      if (component == nullptr) continue;
      if (auto checked = check_component(*component, i, j); !checked) return checked;
    }
  }
  return {};
}

namespace {

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  // first starts at text.size() as a "nothing kept yet" marker. end tracks the byte just past the
  // last non-white-space character seen.
  std::size_t first = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8_step(text.substr(at));
    // Bytes that do not decode count as content, so they are kept, never trimmed.
    if (!step.valid || !is_white_space(step.code_point)) {
      // Worked example: in "  WorldMap " the first kept character is at 2 and the last ends at 10,
      // so the result is substr(2, 8), "WorldMap".
      if (first == text.size()) first = at;
      end = at + step.length;
    }
    at += step.length;
  }
  // Empty text, or text made only of white space, gives an empty view, which the caller then
  // skips.
  if (first == text.size()) return {};
  return text.substr(first, end - first);
}

}  // namespace

std::vector<std::string> split_component_list(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    // When no comma remains, comma is npos and substr clamps the length to the rest of the text,
    // so the last part is still taken. "A, ,B" gives "A" and "B"; "" and ",," give no names at
    // all.
    const std::size_t comma = text.find(',', start);
    const std::string_view name = trim_white_space(text.substr(start, comma - start));
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

namespace {

constexpr const char* k_group_examples =
    "Examples:\n"
    "  vaxtel boards list\n"
    "  vaxtel boards components                 # discover the available widgets\n"
    "  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > b.json\n"
    "  vaxtel boards create --body @b.json\n";

constexpr const char* k_components_help =
    "This catalog is maintained by the CLI (Vaxtel does not expose it via the\n"
    "API). It may lag a newer Vaxtel; unlisted widgets still work via `create --body`.\n"
    "\n"
    "Examples:\n"
    "  vaxtel boards components\n"
    "  vaxtel boards components MetricsTable\n"
    "  vaxtel boards components --json\n";

constexpr const char* k_scaffold_help =
    "Examples:\n"
    "  vaxtel boards scaffold -w <id> --with WebsiteMetricsBar,WebsiteChart,MetricsTable > board.json\n";

constexpr const char* k_create_help =
    "A board is a grid: parameters.rows[] -> columns[] -> { component, size }.\n"
    "  Discover widgets:   vaxtel boards components\n"
    "  Get a starter doc:  vaxtel boards scaffold -w <id> --with <types>\n"
    "\n"
    "Examples:\n"
    "  vaxtel boards scaffold -w \"$W\" --with WebsiteChart,WorldMap > b.json\n"
    "  vaxtel boards create --body @b.json\n";

// Shared by create and update, which read the body the same way.
constexpr const char* k_body_help = "Board document JSON or @file.json (use @- for stdin)";
constexpr const char* k_no_validate_help = "Skip client-side validation against the widget catalog";

// components and scaffold need no server: no URL, no credential; scaffold uses a website
// id when there is one.
constexpr Needs k_offline{.client = Need::no, .website = Need::optional};

// Board cells and lines show any value (numbers and booleans as text), not only strings.
Result<void, CliError> run_list(const BoardsList& args, Context& ctx) {
  // Unlike the other lists, only a "data" array is tabulated: a bare array shows as JSON.
  return ctx.show_list(
      api::list_boards({paging_of(args), args.query}), "Boards",
      {{"ID", "id", MemberRule::any}, {"Name", "name", MemberRule::any}, {"Type", "type", MemberRule::any}},
      {.rows = ListRows::data});
}

// The board is fetched first; the renderer runs only on success and shows the three fields, then
// the raw parameters as a JSON block when the board has them.
Result<void, CliError> run_get(const BoardsGet& args, Context& ctx) {
  return ctx.show(api::get_board(args.id), [](Output& out, const json& board) {
    const Style& style = out.style();
    std::string text = render_heading("Board", style);
    text += render_fields(
        board, {{"ID", "id", MemberRule::any}, {"Name", "name", MemberRule::any}, {"Type", "type", MemberRule::any}},
        style);
    if (const json* parameters = member(board, "parameters")) {
      text += "  " + style.bold("parameters:") + "\n";
      text += render_json_block(*parameters);
    }
    text += "  " + style.bold("tip:") + " use --json for the full document (e.g. to edit and `boards update`).\n";
    out.print(text);
  });
}

// create and update: the document read, given a description when it has none and checked
// unless `no_validate`, then sent; the answer as JSON, or a success line with the board's
// id (and, for a new board, its name).
template <class R>
Result<void, CliError> run_send_document(const R& args, Context& ctx) {
  // The record type alone picks the request and the success fields. Any other type takes the
  // update branch, which needs an id member.
  constexpr bool creating = std::is_same_v<R, BoardsCreate>;
  // The body is read only now, at run time, so "@-" consumes standard input through ctx.in only
  // for this command.
  auto document = parse_board_body(args.body, ctx.in.get());
  if (!document) return std::move(document).error();
  // The description is added before validation and before sending, so even with --no-validate the
  // sent document carries one.
  ensure_board_description(*document);
  if (!args.no_validate) {
    if (auto checked = validate_board(*document); !checked) return checked;
  }
  // if constexpr keeps the update branch from being compiled for BoardsCreate, which has no id.
  if constexpr (creating) {
    return ctx.show_change(api::create_board(*document), "Board created",
                           {{"ID", "id", MemberRule::any}, {"Name", "name", MemberRule::any}});
  } else {
    return ctx.show_change(api::update_board(args.id, *document), "Board updated", {{"ID", "id", MemberRule::any}});
  }
}

Result<void, CliError> run_delete(const BoardsDelete& args, Context& ctx) {
  // Without --yes the command refuses before any request is made; there is no interactive prompt.
  if (!args.yes) return CliError::other("Use --yes to confirm deleting this board.");
  return ctx.show_deletion(api::delete_board(args.id), "Board {} deleted", args.id);
}

// The whole catalogue, grouped under its categories in upper case.
std::string render_catalog(const Style& style) {
  std::string text = render_heading("Board widgets", style);
  text += "  Place these in a board's rows -> columns layout.\n";
  // The empty starting value differs from every category in the catalogue, so the first entry
  // always opens a heading.
  std::string_view category;
  for (const WidgetSpec& widget : widget_catalog) {
    if (widget.category != category) {
      category = widget.category;
      std::string upper(category);
      // The cast to unsigned char keeps std::toupper defined for bytes above 127.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      text += fmt::format("\n  {}\n", upper);
    }
    std::string props;
    if (!widget.props.empty()) {
      std::vector<std::string_view> names;
      for (const WidgetProp& prop : widget.props) names.push_back(prop.name);
      props = fmt::format("   props: {}", fmt::join(names, ", "));
    }
    // The type is padded to 18 columns. The longest type, "WebsiteMetricsBar", has 17 characters,
    // so every description starts in the same column.
    text += fmt::format("    {:<18} {}{}{}\n", widget.type, widget.description, props,
                        widget.website_only ? "  (website only)" : "");
  }
  text += "\n  `vaxtel boards components <type>` for props, defaults and valid values.\n";
  text += "  `vaxtel boards scaffold -w <id> --with <types>` for a starter document.\n";
  return text;
}

// One widget with its props, their allowed values and defaults.
std::string render_widget(const WidgetSpec& widget, const Style& style) {
  std::string text = render_heading(widget.type, style);
  text += render_field("Name", widget.title, style);
  text += render_field("Category", widget.category, style);
  text += render_field("Description", widget.description, style);
  if (widget.website_only) text += render_field("Note", "website entities only", style);
  // Widgets without props end here with a "Props: none" field instead of an empty props list.
  if (widget.props.empty()) return text + render_field("Props", "none", style);
  text += "  " + style.bold("props:") + "\n";
  for (const WidgetProp& prop : widget.props) {
    const std::string options =
        prop.options.empty() ? std::string() : fmt::format("  one of: {}", fmt::join(prop.options, ", "));
    // The prop name is padded to 8. For MetricsTable's limit this gives "limit    select  one of:
    // 5, 10, 20, 50   default: 10".
    text += fmt::format("    {:<8} {}{}   default: {}\n", prop.name, prop.kind, options,
                        prop.default_value.empty() ? "(empty)" : prop.default_value);
  }
  return text;
}

// Always succeeds: an unknown widget is reported here and is no failure of the run.
Result<void, CliError> run_components(const BoardsComponents& args, Context& ctx) {
  // With no type argument the whole catalogue is printed, as a JSON array in --json mode.
  if (!args.component_type) {
    if (ctx.json()) {
      json widgets = json::array();
      for (const WidgetSpec& widget : widget_catalog) widgets.push_back(widget_to_json(widget));
      ctx.out.print_json(widgets);
    } else {
      ctx.out.print(render_catalog(ctx.out.style()));
    }
    return {};
  }
  const std::string& type = *args.component_type;
  const WidgetSpec* widget = find_widget(type);
  if (widget == nullptr) {
    if (ctx.json()) {
      // In --json mode the unknown-widget report is a JSON object printed on the normal output,
      // not an error stream, and the run still succeeds.
      ctx.out.print_json({{"error", fmt::format("unknown widget '{}'", type)}});
    } else {
      ctx.out.print_error("Unknown widget '{}'. Run `vaxtel boards components` to list them.", {type});
    }
    return {};
  }
  if (ctx.json()) {
    ctx.out.print_json(widget_to_json(*widget));
  } else {
    ctx.out.print(render_widget(*widget, ctx.out.style()));
  }
  return {};
}

// One row of a starter document, numbered from 1, holding `widget` with its defaults.
json starter_row(const WidgetSpec& widget, std::size_t number) {
  // Every prop is filled with its default text, so a starter MetricsTable gets "limit": "10" as a
  // string, not a number.
  json component = {{"type", widget.type}};
  if (!widget.props.empty()) {
    json props = json::object();
    for (const WidgetProp& prop : widget.props) props[std::string(prop.name)] = prop.default_value;
    component["props"] = std::move(props);
  }
  // Ids come from the 1-based position, so the third widget sits in row "r3" with column "c3".
  // Each row holds exactly one column.
  json column = {{"id", fmt::format("c{}", number)}, {"component", std::move(component)}};
  return {{"id", fmt::format("r{}", number)}, {"columns", json::array({std::move(column)})}};
}

Result<void, CliError> run_scaffold(const BoardsScaffold& args, Context& ctx) {
  // Without --with the three default widgets are used. A --with that splits into no names produces
  // a document with an empty rows array.
  const std::vector<std::string> names =
      args.with ? split_component_list(*args.with)
                : std::vector<std::string>{"WebsiteMetricsBar", "WebsiteChart", "MetricsTable"};
  json rows = json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const WidgetSpec* widget = find_widget(names[i]);
    // The first unknown name stops the command before anything is printed. Names are matched
    // exactly after trimming, with no case folding.
    if (widget == nullptr) {
      return CliError::other(fmt::format(
          "unknown widget '{}' \xE2\x80\x94 run `vaxtel boards components` to list valid widgets", names[i]));
    }
    rows.push_back(starter_row(*widget, i + 1));
  }
  // The website id comes from the resolved website when there is one, otherwise the "<WEBSITE_ID>"
  // placeholder. The document is always printed as JSON, with or without --json.
  const json document = {
      {"type", "website"},
      {"name", args.name.value_or("New board")},
      {"description", ""},
      {"parameters", {{"websiteId", ctx.website_if_resolved.value_or("<WEBSITE_ID>")}, {"rows", std::move(rows)}}}};
  ctx.out.print_json(document);
  return {};
}

}  // namespace

const Unit<BoardsCommand>& describe(tag<BoardsCommand>) {
  // The function-local static is built once, on the first call, and the same declaration is
  // returned on every later call.
  static const Group<BoardsCommand> boards = [] {
    Group<BoardsCommand> declared(command_name(tag<BoardsCommand>{}));
    // The group requires a client; components and scaffold override this with k_offline, so they
    // run without a URL or credential.
    declared.about("Custom dashboards (boards) \xE2\x80\x94 list, build, and discover widgets")
        .after_help(k_group_examples)
        // The website id is optional for every subcommand.
        .needs({.client = Need::yes, .website = Need::optional})
        .sub(Sub<BoardsList>("list", run_list)
                 .about("List boards")
                 .arg(page_opt(&BoardsList::page))
                 .arg(page_size_opt(&BoardsList::page_size))
                 .arg(opt("query", &BoardsList::query).short_name('q')))
        .sub(Sub<BoardsGet>("get", run_get)
                 .about("Get a board, including its full layout document")
                 .arg(pos("id", &BoardsGet::id).required().help("Board ID")))
        .sub(Sub<BoardsComponents>("components", run_components)
                 .about("List available board widgets, or show one widget's props")
                 .after_help(k_components_help)
                 .needs(k_offline)
                 .arg(pos("component_type", &BoardsComponents::component_type)
                          .help("Widget type to show in detail (e.g. MetricsTable)")))
        .sub(Sub<BoardsScaffold>("scaffold", run_scaffold)
                 .about("Print a starter board document to edit and pipe into `create`")
                 .after_help(k_scaffold_help)
                 .needs(k_offline)
                 .arg(opt("with", &BoardsScaffold::with)
                          .help("Comma-separated widget types (run `boards components` to list them)"))
                 .arg(opt("name", &BoardsScaffold::name).help("Board name")))
        .sub(Sub<BoardsCreate>("create", run_send_document<BoardsCreate>)
                 .about("Create a board from a layout document")
                 .after_help(k_create_help)
                 .arg(opt("body", &BoardsCreate::body).required().help(k_body_help))
                 .arg(flag("no_validate", &BoardsCreate::no_validate).help(k_no_validate_help)))
        .sub(Sub<BoardsUpdate>("update", run_send_document<BoardsUpdate>)
                 .about("Replace a board's layout document")
                 .arg(pos("id", &BoardsUpdate::id).required().help("Board ID"))
                 .arg(opt("body", &BoardsUpdate::body).required().help(k_body_help))
                 .arg(flag("no_validate", &BoardsUpdate::no_validate).help(k_no_validate_help)))
        .sub(Sub<BoardsDelete>("delete", run_delete)
                 .about("Delete a board")
                 .arg(pos("id", &BoardsDelete::id).required().help("Board ID"))
                 .arg(flag("yes", &BoardsDelete::yes).help("Skip confirmation")));
    return declared;
  }();
  return boards;
}

}  // namespace vaxtel::cli
