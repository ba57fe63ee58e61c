#pragma once
// The result of a successful parse: per command level, the value of every argument that
// level accepts (with where it came from) and the chosen subcommand. Readers take values
// out by id and declared kind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/argparse/definition.hpp"

namespace vaxtel::cli::argparse {

namespace detail {
struct MatchesAccess;
}

// Where an argument's value came from; global options compare by this first.
enum class ValueSource { absent, default_value, environment, command_line };

struct SubcommandMatches;

// A parsed value: nothing, a text, an integer or a flag, as the argument's kind says.
using Value = std::variant<std::monostate, std::string, std::int64_t, bool>;

class Matches {
 public:
  Matches();
  ~Matches();
  Matches(Matches&&) noexcept;
  Matches& operator=(Matches&&) noexcept;

  // Take the value of argument `id` out of this level (a second take yields nothing).
  // Absent when the argument was not given and has no default or binding; a flag is
  // false when not given. Aborts the program with exit status 101 and "Mismatch between
  // definition and access of `{id}`. {reason}" when this level has no argument `id` or
  // declares it with another kind: that is a fault in the program, not in its input.
  std::optional<std::string> take_text(std::string_view id);
  std::optional<std::int64_t> take_i64(std::string_view id);
  std::optional<bool> take_flag(std::string_view id);

  // Take the value of `arg`, one of this level's own arguments, by its id and kind (or of
  // the argument `id` of kind `kind`): what the getters above give, as a Value (monostate
  // for nothing). Aborts like them when it is not one of this level's.
  Value take(const Arg& arg);
  Value take(std::string_view id, ValueKind kind);

  // The chosen subcommand with its own matches, taken out; nothing when none was given.
  std::optional<SubcommandMatches> take_subcommand();
  // The chosen subcommand's name, left in place.
  std::optional<std::string_view> subcommand_name() const;

  // Where the value of `id` came from (absent after a take). Aborts like `take_text` for
  // an unknown id.
  ValueSource source(std::string_view id) const;

 private:
  friend struct detail::MatchesAccess;

  // Matches own their ids and kinds, so they outlive the definition they came from;
  // `arg` is used only while the parse runs.
  struct Slot {
    std::string id;
    ValueKind kind = ValueKind::text;
    const Arg* arg = nullptr;
    Value value;
    ValueSource source = ValueSource::absent;
    int occurrences = 0;  // on the command line, at this level
  };

  Slot& slot_for(std::string_view id, ValueKind wanted);
  const Slot* find(std::string_view id) const;

  std::vector<Slot> m_slots;
  std::unique_ptr<SubcommandMatches> m_subcommand;
};

struct SubcommandMatches {
  std::string name;
  Matches matches;
};

}  // namespace vaxtel::cli::argparse
