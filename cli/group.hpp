#pragma once
// The shape of a command: each subcommand declared once, with its texts, each of its
// arguments bound to the field of its record that it fills, what must be resolved before
// it runs, and the function that runs it. The command-line tree, the reading of a parse
// into records and the dispatch all come from these declarations:
//
//   Sub<StatsSummary>("summary", run_summary)
//       .about("Aggregated website statistics")
//       .arg(opt("referrer", &StatsSummary::referrer).help("Referrer filter"))
//
// A group (`Group<StatsCommand>`) holds subcommands, or nested groups, whose records are
// the alternatives of its variant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "api/result.hpp"
#include "cli/argparse/definition.hpp"
#include "cli/argparse/matches.hpp"
#include "cli/argparse/reading.hpp"
#include "cli/error.hpp"

namespace vaxtel::cli {

struct Context;

enum class Need { no, optional, yes };

// What must be resolved before a command runs, always in the order server URL,
// credentials, website id. An optional need is resolved when it can be and dropped
// silently when it cannot.
struct Needs {
  Need client = Need::yes;  // the server URL and a client carrying a credential
  Need website = Need::no;  // -w/--website, VAXTEL_WEBSITE or the default website id
  bool operator==(const Needs&) const = default;
};
inline constexpr Needs k_needs_nothing{Need::no, Need::no};
inline constexpr Needs k_needs_client{Need::yes, Need::no};
inline constexpr Needs k_needs_website{Need::yes, Need::yes};

// Names a record type in overloads: `describe(tag<StatsCommand>{})`. A top-level command's
// header also has `command_name(tag<Record>)`, its name on the command line, written there
// once: its declaration takes the name from it, and the top level reads it without
// building the declaration.
template <class T>
struct tag {};

// The runner of a subcommand: runs `record` with what `context` holds, printing through
// `context.out`; fails with the error the program reports.
template <class R>
using Runner = Result<void, CliError> (*)(const R& record, Context& context);

template <class R>
class Sub;
template <class V>
class Group;

namespace detail {
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
}  // namespace detail

// The declaration of a command whose parse yields a `T`: a group of subcommands when `T` is
// a variant of their records, else a subcommand (or a top-level command) of its own. The
// tree, the reading and the dispatch go through these two, which answer the same calls:
// name(), command(), read(matches), needs(record), own_website(record),
// check_first(record, context) and run(record, context). No virtual calls: a declaration
// costs no type objects and no relocated tables at start-up.
template <class T>
using Unit = std::conditional_t<detail::IsVariant<T>::value, Group<T>, Sub<T>>;

// A check of a record and its surroundings before anything is resolved.
template <class R>
using FirstCheck = Result<void, CliError> (*)(const R& record, const Context& context);

namespace detail {

template <class T>
struct FieldType;
template <>
struct FieldType<std::string> {
  static constexpr argparse::ValueKind kind = argparse::ValueKind::text;
  static constexpr bool plain = true;
};
template <>
struct FieldType<std::optional<std::string>> {
  static constexpr argparse::ValueKind kind = argparse::ValueKind::text;
  static constexpr bool plain = false;
};
template <>
struct FieldType<std::int64_t> {
  static constexpr argparse::ValueKind kind = argparse::ValueKind::i64;
  static constexpr bool plain = true;
};
template <>
struct FieldType<std::optional<std::int64_t>> {
  static constexpr argparse::ValueKind kind = argparse::ValueKind::i64;
  static constexpr bool plain = false;
};
template <>
struct FieldType<bool> {
  static constexpr argparse::ValueKind kind = argparse::ValueKind::flag;
  static constexpr bool plain = true;
};

// Stores a parsed value in a field of its kind; nothing parsed leaves the field as it is.
template <class T>
void assign(T& field, argparse::Value&& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    if (auto* text = std::get_if<std::string>(&value)) field = std::move(*text);
  } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::optional<std::int64_t>>) {
    if (auto* number = std::get_if<std::int64_t>(&value)) field = *number;
  } else {
    if (auto* flag = std::get_if<bool>(&value)) field = *flag;
  }
}

inline std::string default_text(const std::string& value) { return value; }
inline std::string default_text(std::int64_t value) { return std::to_string(value); }

// The index of `A` among the alternatives of the variant `V`.
template <class A, class V>
struct AlternativeIndex;
template <class A, class... Ts>
struct AlternativeIndex<A, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<A, Ts>...};
    std::size_t found = sizeof...(Ts);
    for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
      if (same[i]) found = i;
    }
    return found;
  }();
  static_assert(value < sizeof...(Ts), "not an alternative of the group's variant");
};

}  // namespace detail

namespace detail {

// Where a parsed value lands in a record: the field's member pointers, kept as bytes, and
// the function that knows their types. A plain value: nothing to allocate per field.
template <class R>
class Binding {
 public:
  template <class T>
  static Binding member(T R::*member) {
    Binding binding;
    binding.m_store = &store_member<T>;
    put(binding.m_members.data(), member);
    return binding;
  }
  template <class A, class T>
  static Binding nested(A R::*outer, T A::*member) {
    Binding binding;
    binding.m_store = &store_nested<A, T>;
    put(binding.m_members.data(), outer);
    put(binding.m_members.data() + k_member_size, member);
    return binding;
  }

  void store(R& record, argparse::Value&& value) const { m_store(*this, record, std::move(value)); }

 private:
  static constexpr std::size_t k_member_size = sizeof(int R::*);

  template <class M>
  static void put(unsigned char* to, M member) {
    static_assert(sizeof(M) == k_member_size && std::is_trivially_copyable_v<M>);
    std::memcpy(to, &member, sizeof member);
  }
  template <class M>
  static M get(const unsigned char* from) {
    M member;
    std::memcpy(&member, from, sizeof member);
    return member;
  }
  template <class T>
  static void store_member(const Binding& self, R& record, argparse::Value&& value) {
    assign(record.*get<T R::*>(self.m_members.data()), std::move(value));
  }
  template <class A, class T>
  static void store_nested(const Binding& self, R& record, argparse::Value&& value) {
    A& outer = record.*get<A R::*>(self.m_members.data());
    assign(outer.*get<T A::*>(self.m_members.data() + k_member_size), std::move(value));
  }

  void (*m_store)(const Binding&, R&, argparse::Value&&) = nullptr;
  std::array<unsigned char, 2 * k_member_size> m_members{};
};

// What reading needs of a bound argument once the argument is in the tree.
template <class R>
struct Target {
  std::string id;
  argparse::ValueKind kind = argparse::ValueKind::text;
  bool required = false;
  Binding<R> binding;

  // Stores this argument's value from `matches` into `record`. Fails with the missing
  // argument error when a required argument holds nothing.
  Result<void, argparse::ReadError> store(R& record, argparse::Matches& matches) const {
    argparse::Value value = matches.take(id, kind);
    if (std::holds_alternative<std::monostate>(value) && required) return argparse::missing_argument_error(id);
    binding.store(record, std::move(value));
    return {};
  }
};

}  // namespace detail

// An argument bound to the field of record `R` it fills. Made by `opt`, `pos` and `flag`;
// the setters are those of argparse::Arg.
template <class R>
class Field {
 public:
  Field(argparse::Arg arg, detail::Binding<R> binding, std::optional<std::string> initial)
      : m_arg(std::move(arg)), m_binding(binding), m_initial(std::move(initial)) {}

  Field& short_name(char name) {
    m_arg.short_name(name);
    return *this;
  }
  Field& long_name(std::string name) {
    m_arg.long_name(std::move(name));
    return *this;
  }
  Field& value_name(std::string name) {
    m_arg.value_name(std::move(name));
    return *this;
  }
  Field& help(std::string text) {
    m_arg.help(std::move(text));
    return *this;
  }
  Field& env(std::string variable) {
    m_arg.env(std::move(variable));
    return *this;
  }
  Field& hidden() {
    m_arg.hidden();
    return *this;
  }
  Field& global() {
    m_arg.global();
    return *this;
  }
  Field& secret() {
    m_arg.secret();
    return *this;
  }
  Field& falls_back_to_global() {
    m_arg.falls_back_to_global();
    return *this;
  }
  // Must be given; a plain field then has no default.
  Field& required() {
    m_arg.required();
    return *this;
  }

  // The argument as the tree shows it: a plain field that is not required takes its
  // record's initial value as its default. A plain text field that is neither required
  // nor given a non-empty initial value is a fault of the declaration (exit 101).
  argparse::Arg finished_arg() const {
    argparse::Arg arg = m_arg;
    if (m_initial && !arg.is_required() && arg.kind() != argparse::ValueKind::flag) {
      if (m_initial->empty()) result_misuse("a plain text field is neither required nor given a default");
      arg.default_value(*m_initial);
    }
    return arg;
  }

  // What reading this argument needs, once `finished_arg()` is in the tree.
  detail::Target<R> target() const { return {m_arg.id(), m_arg.kind(), m_arg.is_required(), m_binding}; }

 private:
  argparse::Arg m_arg;
  detail::Binding<R> m_binding;
  std::optional<std::string> m_initial;  // plain fields: the record's initial value as text
};

namespace detail {

template <class R, class T>
Field<R> make_field(argparse::Arg arg, Binding<R> binding, const T& initial) {
  std::optional<std::string> initial_text;
  if constexpr (FieldType<T>::plain && !std::is_same_v<T, bool>) initial_text = default_text(initial);
  return Field<R>(std::move(arg), binding, std::move(initial_text));
}

}  // namespace detail

// An option `--{id with "-" for "_"}` filling `member`: a text or a 64-bit integer,
// optional (absent when not given) or plain (the record's initial value is the default,
// unless `.required()`).
template <class R, class T>
Field<R> opt(std::string id, T R::*member) {
  static_assert(!std::is_same_v<T, bool>, "a bool field is a flag");
  return detail::make_field<R, T>(argparse::Arg::option(std::move(id), detail::FieldType<T>::kind),
                                  detail::Binding<R>::member(member), R{}.*member);
}

// The same for a field of a record nested in `R`: `opt("name", &Create::body, &Body::name)`.
template <class R, class A, class T>
Field<R> opt(std::string id, A R::*outer, T A::*member) {
  static_assert(!std::is_same_v<T, bool>, "a bool field is a flag");
  return detail::make_field<R, T>(argparse::Arg::option(std::move(id), detail::FieldType<T>::kind),
                                  detail::Binding<R>::nested(outer, member), R{}.*outer.*member);
}

// A positional argument filling `member`, as `opt` does.
template <class R, class T>
Field<R> pos(std::string id, T R::*member) {
  static_assert(!std::is_same_v<T, bool>, "a positional argument is never a flag");
  return detail::make_field<R, T>(argparse::Arg::positional(std::move(id), detail::FieldType<T>::kind),
                                  detail::Binding<R>::member(member), R{}.*member);
}

// A flag `--{id}` that sets `member` when given.
template <class R>
Field<R> flag(std::string id, bool R::*member) {
  return detail::make_field<R, bool>(argparse::Arg::flag(std::move(id)), detail::Binding<R>::member(member), false);
}

// A command whose parse yields the record `R`: a subcommand of a group, or a top-level
// command of its own.
template <class R>
class Sub {
 public:
  using record_type = R;

  Sub(std::string_view name, Runner<R> run) : m_name(name), m_command(std::string(name)), m_run(run) {}

  Sub& about(std::string text) {
    m_command.about(std::move(text));
    return *this;
  }
  Sub& after_help(std::string text) {
    m_command.after_help(std::move(text));
    return *this;
  }
  Sub& arg(const Field<R>& field) {
    m_command.arg(field.finished_arg());
    m_fields.push_back(field.target());
    return *this;
  }
  // What must be resolved; without it, the group's declaration holds.
  Sub& needs(Needs needs) {
    m_needs = needs;
    return *this;
  }
  // The record's own website option, which wins over the global one.
  Sub& own_website(std::optional<std::string> R::*member) {
    m_own_website = member;
    return *this;
  }
  // A check the dispatcher makes before it resolves anything.
  Sub& check_first(FirstCheck<R> check) {
    m_check_first = check;
    return *this;
  }

  const std::string& name() const { return m_name; }
  argparse::Command command() const { return m_command; }

  Result<R, argparse::ReadError> read(argparse::Matches& matches) const {
    R record{};
    for (const auto& field : m_fields) {
      if (auto stored = field.store(record, matches); !stored) return std::move(stored).error();
    }
    return record;
  }

  std::optional<Needs> needs(const R&) const { return m_needs; }

  const std::optional<std::string>* own_website(const R& record) const {
    if (m_own_website == nullptr) return nullptr;
    return &(record.*m_own_website);
  }

  Result<void, CliError> check_first(const R& record, const Context& context) const {
    if (m_check_first == nullptr) return {};
    return m_check_first(record, context);
  }

  // Only the root's declaration has no runner, and the root is never run.
  Result<void, CliError> run(const R& record, Context& context) const { return m_run(record, context); }

 private:
  std::string m_name;
  argparse::Command m_command;
  Runner<R> m_run;
  std::vector<detail::Target<R>> m_fields;
  std::optional<Needs> m_needs;
  std::optional<std::string> R::*m_own_website = nullptr;
  FirstCheck<R> m_check_first = nullptr;
};

// A command with subcommands (or nested groups) whose records are the alternatives of
// the variant `V`. It requires a subcommand and shows its help when given bare, unless
// `bare_means` names the record a bare group stands for.
namespace detail {
template <class V>
struct UnitSlots;
template <class... Ts>
struct UnitSlots<std::variant<Ts...>> {
  using type = std::tuple<std::optional<Unit<Ts>>...>;
};
}  // namespace detail

template <class V>
class Group {
 public:
  using record_type = V;

  explicit Group(std::string_view name) : m_name(name), m_command(std::string(name)) {}

  Group& about(std::string text) {
    m_command.about(std::move(text));
    return *this;
  }
  Group& after_help(std::string text) {
    m_command.after_help(std::move(text));
    return *this;
  }
  // What its subcommands must have resolved, unless they say otherwise.
  Group& needs(Needs needs) {
    m_needs = needs;
    return *this;
  }
  // Given bare, the group reads as `A{}` (and runs as that subcommand).
  template <class A>
  Group& bare_means() {
    m_bare = [] { return V{std::in_place_index<detail::AlternativeIndex<A, V>::value>}; };
    return *this;
  }
  // Adds `unit` (a Sub or a Group) as the next subcommand, in help order; its record must
  // be an alternative of `V`.
  template <class U>
  Group& sub(U unit) {
    using A = typename U::record_type;
    static_assert(std::is_same_v<U, Unit<A>>, "a variant's declaration is a Group, any other record's a Sub");
    constexpr std::size_t index = detail::AlternativeIndex<A, V>::value;
    m_entries.push_back({unit.name(), &read_alternative<index>, &command_of<index>});
    std::get<index>(m_units).emplace(std::move(unit));
    return *this;
  }

  const std::string& name() const { return m_name; }

  // The group with every subcommand. Every alternative must have its subcommand; a group
  // that misses one is a fault of its declaration (exit 101), found by anything that
  // builds the tree.
  argparse::Command command() const {
    const bool complete = std::apply([](const auto&... unit) { return (unit.has_value() && ...); }, m_units);
    if (!complete) result_misuse("a group lacks the subcommand of one of its records");
    argparse::Command command = m_command;
    for (const auto& entry : m_entries) command.subcommand(entry.command(*this));
    if (!m_bare) command.require_subcommand().help_when_bare();
    return command;
  }

  Result<V, argparse::ReadError> read(argparse::Matches& matches) const {
    auto sub = matches.take_subcommand();
    if (!sub) {
      if (m_bare) return m_bare();
      return argparse::missing_subcommand_error();
    }
    for (const auto& entry : m_entries) {
      if (entry.name == sub->name) return entry.read(*this, sub->matches);
    }
    return argparse::invalid_subcommand_error(sub->name);
  }

  std::optional<Needs> needs(const V& record) const {
    auto own = std::visit([&](const auto& alt) { return unit_for(alt).needs(alt); }, record);
    return own ? own : m_needs;
  }

  const std::optional<std::string>* own_website(const V& record) const {
    return std::visit([&](const auto& alt) { return unit_for(alt).own_website(alt); }, record);
  }

  Result<void, CliError> check_first(const V& record, const Context& context) const {
    return std::visit([&](const auto& alt) { return unit_for(alt).check_first(alt, context); }, record);
  }

  Result<void, CliError> run(const V& record, Context& context) const {
    return std::visit([&](const auto& alt) { return unit_for(alt).run(alt, context); }, record);
  }

 private:
  struct Entry {
    std::string name;
    Result<V, argparse::ReadError> (*read)(const Group& group, argparse::Matches& matches);
    argparse::Command (*command)(const Group& group);
  };

  template <std::size_t I>
  const auto& unit() const {
    const auto& slot = std::get<I>(m_units);
    if (!slot) result_misuse("a group lacks the subcommand of one of its records");
    return *slot;
  }

  template <std::size_t I>
  static argparse::Command command_of(const Group& group) {
    return group.unit<I>().command();
  }

  template <std::size_t I>
  static Result<V, argparse::ReadError> read_alternative(const Group& group, argparse::Matches& matches) {
    auto read = group.unit<I>().read(matches);
    if (!read) return std::move(read).error();
    return V{std::in_place_index<I>, std::move(*read)};
  }

  template <class A>
  const Unit<A>& unit_for(const A&) const {
    return unit<detail::AlternativeIndex<A, V>::value>();
  }

  std::string m_name;
  argparse::Command m_command;  // without its subcommands
  std::optional<Needs> m_needs;
  V (*m_bare)() = nullptr;
  std::vector<Entry> m_entries;  // in help order
  // The declaration of each alternative, held by value.
  typename detail::UnitSlots<V>::type m_units;
};

}  // namespace vaxtel::cli
