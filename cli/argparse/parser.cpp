// The parser: one pass over the words, one level of the command tree at a time, then the
// merge of global options over the levels.
#include "cli/argparse/parser.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "cli/argparse/values.hpp"
#include "cli/style.hpp"

namespace vaxtel::cli::argparse {

namespace detail {

// The parser's write access to `Matches`, kept out of the readers' interface.
struct MatchesAccess {
  using Slot = Matches::Slot;
  static std::vector<Slot>& slots(Matches& m) { return m.m_slots; }
  // Null when no subcommand was chosen; merge_globals follows this chain from the root down.
  static Matches* subcommand(Matches& m) { return m.m_subcommand ? &m.m_subcommand->matches : nullptr; }
  static void set_subcommand(Matches& m, std::string name, Matches sub) {
    m.m_subcommand = std::make_unique<SubcommandMatches>(SubcommandMatches{std::move(name), std::move(sub)});
  }
};

}  // namespace detail

namespace {

using detail::MatchesAccess;
using Slot = MatchesAccess::Slot;

// A lone "-" is not option-like and passes as a value or positional; "-5" is option-like, so it
// cannot follow an option as a separate word.
bool is_option_like(std::string_view word) { return word.size() >= 2 && word[0] == '-'; }

// A word of the command line as a message quotes it: the word may come from anywhere, so
// every control in it is escaped and the message stays on its line.
std::string shown_word(std::string_view word) { return sanitize_for_terminal(word, Keep::Nothing); }

// Precedence for global options: command line beats environment, which beats default, which beats
// absent.
int source_rank(ValueSource source) {
  switch (source) {
    case ValueSource::absent: return 0;
    case ValueSource::default_value: return 1;
    case ValueSource::environment: return 2;
    case ValueSource::command_line: return 3;
  }
  return 0;
}

// Byte-wise Jaro similarity. Example "pgae" against "page": window = 4/2 - 1 = 1, all 4 bytes
// match, and the matched orders p,g,a,e and p,a,g,e differ at 2 places, giving 1 transposition.
// Score = (4/4 + 4/4 + (4 - 1)/4) / 3 ≈ 0.917.
double jaro_similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const std::size_t longest = std::max(a.size(), b.size());
  // The window is floor(longest/2) - 1, clamped at 0 so that a one-byte text does not underflow.
  const std::size_t window = longest / 2 == 0 ? 0 : longest / 2 - 1;
  std::vector<bool> a_matched(a.size()), b_matched(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  // Returning here also keeps the (m - t/2) / m term below from dividing by zero.
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  const double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - static_cast<double>(transpositions) / 2.0) / m) /
         3.0;
}

// The most similar candidate, when one is similar enough to be a likely typo.
std::optional<std::string> similar_name(std::string_view typed, const std::vector<std::string>& candidates) {
  // A candidate must score strictly above 0.7. On equal scores the earlier candidate stays,
  // because later ones must beat it.
  std::optional<std::string> best;
  double best_score = 0.7;
  for (const std::string& candidate : candidates) {
    const double score = jaro_similarity(typed, candidate);
    if (score > best_score) {
      best_score = score;
      best = candidate;
    }
  }
  return best;
}

// The whole UTF-8 character that starts at `at`, for messages about unknown short options.
std::string char_at(std::string_view word, std::size_t at) {
  // Extends over continuation bytes so the message shows "-é" rather than a broken byte; the word
  // was already checked to be valid UTF-8.
  std::size_t end = at + 1;
  while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
  return std::string(word.substr(at, end - at));
}

// One Parser walks the whole line. m_pos starts at 1 to skip the program word, and it is shared by
// every recursive level, so words a subcommand consumes are gone for its parent. The args and env
// references must outlive the parser.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, std::string program, const api::EnvLookup& env)
      : m_args(args), m_program(std::move(program)), m_env(env) {}

  // Parses the words of the level whose command ends `path` (and, through recursion, the
  // levels below it) into `out`; an early end comes back as the outcome.
  std::optional<ParseOutcome> parse_level(const std::vector<const Command*>& path, Matches& out);

 private:
  // anything_given records whether this level got any option or positional from the line or any
  // value from the environment; only help_when_bare reads it.
  struct Level {
    LevelView view;
    Matches& matches;
    bool anything_given = false;
  };

  // The usage line is the one for the level where the error happened.
  ParseOutcome error(const std::vector<const Command*>& path, ErrorKind kind, std::string message,
                     std::vector<std::string> tips = {}) const {
    ParseOutcome outcome;
    outcome.kind = OutcomeKind::usage_error;
    outcome.error_kind = kind;
    outcome.text = format_usage_error(message, tips, usage_line(path, m_program));
    return outcome;
  }

  ParseOutcome invalid_utf8(const std::vector<const Command*>& path) const {
    return error(path, ErrorKind::invalid_utf8, "invalid UTF-8 was detected in one or more arguments");
  }

  ParseOutcome help_outcome(const std::vector<const Command*>& path, OutcomeKind kind) const {
    ParseOutcome outcome;
    outcome.kind = kind;
    outcome.text = render_help(path, m_program, m_env);
    return outcome;
  }

  // Declared options are searched before the built-ins, so a declared option with the long name
  // "help" takes precedence over the built-in one; "--version" is recognised only on commands that
  // have a version.
  static const Arg* find_long(const LevelView& view, std::string_view name) {
    for (const Arg* arg : view.options) {
      if (arg->long_name() == name) return arg;
    }
    if (name == help_arg().long_name()) return &help_arg();
    if (view.command().version() && name == version_arg().long_name()) return &version_arg();
    return nullptr;
  }

  static const Arg* find_short(const LevelView& view, char name) {
    for (const Arg* arg : view.options) {
      // The '\0' check keeps options without a short name from matching a NUL byte in the word.
      if (arg->short_name() != '\0' && arg->short_name() == name) return arg;
    }
    if (name == help_arg().short_name()) return &help_arg();
    if (view.command().version() && name == version_arg().short_name()) return &version_arg();
    return nullptr;
  }

  // Only for option-like words, so word[1] exists. Without '=', find returns npos and substr
  // clamps, so the name is the whole rest of the word.
  static bool is_known_option(const LevelView& view, std::string_view word) {
    if (word.substr(0, 2) == "--") {
      const std::string_view name = word.substr(2, word.find('=', 2) - 2);
      return find_long(view, name) != nullptr;
    }
    return find_short(view, word[1]) != nullptr;
  }

  // Looks slots up by definition pointer, not by id, so a global and a local option with the same
  // id stay apart.
  static Slot& slot_of(Level& level, const Arg& arg) {
    for (Slot& slot : MatchesAccess::slots(level.matches)) {
      if (slot.arg == &arg) return slot;
    }
    // Every accepted argument got a slot when the level began.
    std::fputs("internal error: argument without a slot\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }

  // An i64 value is parsed now, and a bad number becomes an invalid_value error that carries
  // parse_i64's reason. Source is set only when the value was stored.
  std::optional<ParseOutcome> store(Level& level, Slot& slot, std::string value, ValueSource source) const {
    if (slot.arg->kind() == ValueKind::i64) {
      auto number = parse_i64(value);
      if (!number) {
        return error(level.view.path, ErrorKind::invalid_value,
                     "invalid value '" + shown_word(value) + "' for '" + usage_form(*slot.arg) +
                         "': " + number.error());
      }
      slot.value = *number;
    } else {
      slot.value = std::move(value);
    }
    slot.source = source;
    return std::nullopt;
  }

  std::optional<ParseOutcome> take_option(Level& level, const Arg& arg, std::optional<std::string> attached);
  ParseOutcome unknown_option(const Level& level, const std::string& shown) const;
  ParseOutcome help_command(const std::vector<const Command*>& path);
  std::optional<ParseOutcome> finish_level(Level& level);

  const std::vector<std::string>& m_args;
  std::string m_program;
  const api::EnvLookup& m_env;
  std::size_t m_pos = 1;
};

std::optional<ParseOutcome> Parser::take_option(Level& level, const Arg& arg, std::optional<std::string> attached) {
  const auto& path = level.view.path;
  // Help and version end the parse at once, before any repeat check and before the rest of the
  // line is read; "--help=x" is rejected.
  if (&arg == &help_arg() || &arg == &version_arg()) {
    if (attached) {
      return error(path, ErrorKind::unexpected_value,
                   "unexpected value '" + shown_word(*attached) + "' for '" + usage_form(arg) +
                       "' found; no more were expected");
    }
    if (&arg == &help_arg()) return help_outcome(path, OutcomeKind::help);
    ParseOutcome outcome;
    outcome.kind = OutcomeKind::version;
    // Version text is "{command name} {version}\n" for the command at this level, not necessarily
    // the root.
    outcome.text = level.view.command().name() + " " + *level.view.command().version() + "\n";
    return outcome;
  }

  Slot& slot = slot_of(level, arg);
  level.anything_given = true;
  // Each option can be given once per level. A global option has a slot at every level, so it can
  // appear once at each, and merge_globals then picks one value.
  if (slot.occurrences > 0) {
    return error(path, ErrorKind::repeated_argument,
                 "the argument '" + usage_form(arg) + "' cannot be used multiple times");
  }
  ++slot.occurrences;
  if (!arg.takes_value()) {
    if (attached) {
      return error(path, ErrorKind::unexpected_value,
                   "unexpected value '" + shown_word(*attached) + "' for '" + usage_form(arg) +
                       "' found; no more were expected");
    }
    slot.value = true;
    slot.source = ValueSource::command_line;
    return std::nullopt;
  }
  if (attached) return store(level, slot, std::move(*attached), ValueSource::command_line);
  // The next word is checked for UTF-8 before it can become a value.
  if (m_pos < m_args.size() && !is_valid_utf8(m_args[m_pos])) return invalid_utf8(path);
  if (m_pos < m_args.size() && !is_option_like(m_args[m_pos])) {
    return store(level, slot, m_args[m_pos++], ValueSource::command_line);
  }
  std::vector<std::string> tips;
  // The tip is offered only when the next word is neither "--" nor a known option, so it is likely
  // meant as the value: "--offset -5" suggests "--offset=-5". Options without a long name use
  // their short form.
  if (m_pos < m_args.size() && m_args[m_pos] != "--" && !is_known_option(level.view, m_args[m_pos])) {
    const std::string typed = !arg.long_name().empty() ? "--" + arg.long_name() : std::string("-") + arg.short_name();
    // The word may be the secret itself, so the tip does not repeat it.
    if (arg.is_secret()) {
      tips.push_back("to pass a value beginning with '-', use '" + typed + "=<" + arg.value_name() + ">'");
    } else {
      tips.push_back("to pass '" + shown_word(m_args[m_pos]) + "' as a value, use '" + typed + "=" +
                     shown_word(m_args[m_pos]) + "'");
    }
  }
  return error(path, ErrorKind::missing_value,
               "a value is required for '" + usage_form(arg) + "' but none was supplied", std::move(tips));
}

// For long options the candidates are the visible long names plus help, and version where it
// exists. The "--" tip appears only when no similar name was found and this level takes
// positionals.
ParseOutcome Parser::unknown_option(const Level& level, const std::string& shown) const {
  std::vector<std::string> tips;
  if (shown.substr(0, 2) == "--") {
    std::vector<std::string> candidates;
    for (const Arg* arg : level.view.options) {
      if (!arg->is_hidden() && !arg->long_name().empty()) candidates.push_back(arg->long_name());
    }
    candidates.push_back(help_arg().long_name());
    if (level.view.command().version()) candidates.push_back(version_arg().long_name());
    if (auto similar = similar_name(std::string_view(shown).substr(2), candidates)) {
      tips.push_back("a similar argument exists: '--" + *similar + "'");
    }
  }
  if (tips.empty() && !level.view.positionals.empty()) {
    tips.push_back("to pass '" + shown_word(shown) + "' as a value, use '-- " + shown_word(shown) + "'");
  }
  return error(level.view.path, ErrorKind::unknown_argument, "unexpected argument '" + shown_word(shown) + "' found",
               std::move(tips));
}

// Reads every remaining word as a chain of subcommand names from this level down, e.g. "help user
// add" gives the help of user's add. Any option-like word or unknown name is an error; with no
// words it gives this level's help.
ParseOutcome Parser::help_command(const std::vector<const Command*>& path) {
  std::vector<const Command*> target = path;
  while (m_pos < m_args.size()) {
    const std::string& word = m_args[m_pos++];
    if (!is_valid_utf8(word)) return invalid_utf8(target);
    if (is_option_like(word)) {
      return error(target, ErrorKind::unknown_argument, "unexpected argument '" + shown_word(word) + "' found");
    }
    const Command* sub = target.back()->find_subcommand(word);
    if (sub == nullptr) {
      std::vector<std::string> names;
      for (const Command& c : target.back()->subcommands()) names.push_back(c.name());
      std::vector<std::string> tips;
      if (auto similar = similar_name(word, names)) tips.push_back("a similar subcommand exists: '" + *similar + "'");
      return error(target, ErrorKind::invalid_subcommand, "unrecognized subcommand '" + shown_word(word) + "'",
                   std::move(tips));
    }
    target.push_back(sub);
  }
  return help_outcome(target, OutcomeKind::help);
}

// Slots are created in a fixed order, options (own, then inherited globals) then positionals, and
// finish_level reports missing arguments in that order. Flags start as false.
std::optional<ParseOutcome> Parser::parse_level(const std::vector<const Command*>& path, Matches& out) {
  Level level{make_level(path), out};
  const Command& cmd = level.view.command();
  auto& slots = MatchesAccess::slots(out);
  auto add_slot = [&slots](const Arg* arg) {
    Slot slot;
    slot.id = arg->id();
    slot.kind = arg->kind();
    slot.arg = arg;
    if (arg->kind() == ValueKind::flag) slot.value = false;
    slots.push_back(std::move(slot));
  };
  for (const Arg* arg : level.view.options) add_slot(arg);
  for (const Arg* arg : level.view.positionals) add_slot(arg);

  std::size_t next_positional = 0;
  bool options_ended = false;
  while (m_pos < m_args.size()) {
    const std::string& word = m_args[m_pos++];
    if (!is_valid_utf8(word)) return invalid_utf8(path);
    // Only the first "--" ends option reading; later ones are taken as positionals.
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && is_option_like(word)) {
      if (word[1] == '-') {
        // "--name=value" splits at the first '=' after the dashes; "--name=" attaches an empty
        // value, which differs from attaching none.
        const std::size_t eq = word.find('=', 2);
        const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::optional<std::string> attached;
        if (eq != std::string::npos) attached = word.substr(eq + 1);
        const Arg* arg = find_long(level.view, name);
        if (arg == nullptr) return unknown_option(level, "--" + name);
        if (auto early = take_option(level, *arg, std::move(attached))) return early;
        continue;
      }
      // A cluster such as "-vp25": flags take no value and the scan goes on. The first
      // value-taking option takes the rest of the word ("-p25" and "-p=25" both give "25"), or the
      // next word when it ends the cluster.
      for (std::size_t i = 1; i < word.size(); ++i) {
        const Arg* arg = find_short(level.view, word[i]);
        if (arg == nullptr) return unknown_option(level, "-" + char_at(word, i));
        if (!arg->takes_value()) {
          if (auto early = take_option(level, *arg, std::nullopt)) return early;
          continue;
        }
        std::optional<std::string> attached;
        if (i + 1 < word.size()) {
          std::string rest = word.substr(i + 1);
          if (rest.front() == '=') rest.erase(0, 1);
          attached = std::move(rest);
        }
        if (auto early = take_option(level, *arg, std::move(attached))) return early;
        break;
      }
      continue;
    }

    // Subcommand names are matched before positionals, and only before "--" and only on commands
    // that have the help subcommand.
    if (!options_ended && cmd.has_help_subcommand()) {
      if (word == k_help_command_name) return help_command(path);
      if (const Command* sub = cmd.find_subcommand(word)) {
        std::vector<const Command*> sub_path = path;
        sub_path.push_back(sub);
        Matches sub_matches;
        // The subcommand's level parses the rest of the line and runs its own finish_level first.
        // This level then stops reading, so its own finish runs after the child's, and an error
        // from the child is reported first.
        if (auto early = parse_level(sub_path, sub_matches)) return early;
        MatchesAccess::set_subcommand(out, word, std::move(sub_matches));
        break;
      }
    }
    // Positionals fill in declaration order, one word each.
    if (next_positional < level.view.positionals.size()) {
      const Arg& arg = *level.view.positionals[next_positional++];
      Slot& slot = slot_of(level, arg);
      ++slot.occurrences;
      level.anything_given = true;
      if (auto early = store(level, slot, word, ValueSource::command_line)) return early;
      continue;
    }
    // A leftover word where a subcommand is possible is reported as an unknown subcommand; "help"
    // is included in the suggestions.
    if (!options_ended && cmd.has_help_subcommand()) {
      std::vector<std::string> names;
      for (const Command& c : cmd.subcommands()) names.push_back(c.name());
      names.emplace_back(k_help_command_name);
      std::vector<std::string> tips;
      if (auto similar = similar_name(word, names)) tips.push_back("a similar subcommand exists: '" + *similar + "'");
      return error(path, ErrorKind::invalid_subcommand, "unrecognized subcommand '" + shown_word(word) + "'",
                   std::move(tips));
    }
    return error(path, ErrorKind::unknown_argument, "unexpected argument '" + shown_word(word) + "' found");
  }
  return finish_level(level);
}

// Steps run in order: environment bindings, the subcommand requirement, required arguments, then
// defaults. Because defaults come after the required check, a default does not satisfy a required
// argument.
std::optional<ParseOutcome> Parser::finish_level(Level& level) {
  const auto& path = level.view.path;
  const Command& cmd = level.view.command();
  auto& slots = MatchesAccess::slots(level.matches);

  for (Slot& slot : slots) {
    // An argument given on the line at this level skips its binding; a set variable counts even
    // when empty.
    if (slot.occurrences > 0 || !slot.arg->env()) continue;
    std::optional<std::string> value = m_env ? m_env(*slot.arg->env()) : std::nullopt;
    if (!value) continue;
    if (!is_valid_utf8(*value)) return invalid_utf8(path);
    level.anything_given = true;
    if (slot.arg->kind() == ValueKind::flag) {
      slot.value = true;  // a bound flag counts as given when its variable is set
      slot.source = ValueSource::environment;
      continue;
    }
    if (auto early = store(level, slot, std::move(*value), ValueSource::environment)) return early;
  }

  // For path root -> "user" the message reads "'prog user' requires a subcommand but one was not
  // provided" followed by the subcommand names and then "help".
  if (!level.matches.subcommand_name() && cmd.requires_subcommand()) {
    if (cmd.shows_help_when_bare() && !level.anything_given) {
      return help_outcome(path, OutcomeKind::help_on_error);
    }
    std::string usage_name = m_program;
    for (std::size_t i = 1; i < path.size(); ++i) usage_name += " " + path[i]->name();
    std::string names;
    for (const Command& sub : cmd.subcommands()) names += sub.name() + ", ";
    names += std::string(k_help_command_name);
    return error(path, ErrorKind::missing_subcommand,
                 "'" + usage_name + "' requires a subcommand but one was not provided\n  [subcommands: " + names + "]");
  }

  // All missing required arguments are listed together, one per line, in slot order.
  std::string missing;
  for (const Slot& slot : slots) {
    if (slot.arg->is_required() && slot.source == ValueSource::absent) missing += "\n  " + usage_form(*slot.arg);
  }
  if (!missing.empty()) {
    return error(path, ErrorKind::missing_required_argument,
                 "the following required arguments were not provided:" + missing);
  }

  // A default goes through store, so a default that is not a number fails the parse as
  // invalid_value whenever it is applied. Flags skip defaults because their slots already hold
  // false.
  for (Slot& slot : slots) {
    if (slot.source != ValueSource::absent || !slot.arg->default_value()) continue;
    if (slot.arg->kind() == ValueKind::flag) continue;
    if (auto early = store(level, slot, *slot.arg->default_value(), ValueSource::default_value)) return early;
  }
  return std::nullopt;
}

// Gives every global option one value over the whole line, then fills the options that
// fall back to a global option's value.
void merge_globals(Matches& root) {
  std::vector<std::pair<Matches*, std::size_t>> levels;
  std::size_t depth = 0;
  for (Matches* m = &root; m != nullptr; m = MatchesAccess::subcommand(*m)) levels.emplace_back(m, depth++);

  // For each global definition, keeps the level whose source ranks highest. On equal rank the
  // deeper level wins because of >=: --color on the line at root and at a subcommand gives the
  // subcommand's value, while root's line value beats a subcommand's default.
  struct Best {
    const Slot* slot = nullptr;
    std::size_t depth = 0;
  };
  std::map<const Arg*, Best> best;
  for (auto& [m, d] : levels) {
    for (const Slot& slot : MatchesAccess::slots(*m)) {
      if (!slot.arg->is_global()) continue;
      Best& b = best[slot.arg];
      if (b.slot == nullptr || source_rank(slot.source) > source_rank(b.slot->source) ||
          (source_rank(slot.source) == source_rank(b.slot->source) && d >= b.depth)) {
        b = {&slot, d};
      }
    }
  }
  // Copies the winning values before any slot is overwritten below, so no winner is changed while
  // being copied.
  std::map<const Arg*, std::pair<decltype(Slot::value), ValueSource>> resolved;
  for (const auto& [arg, b] : best) resolved[arg] = {b.slot->value, b.slot->source};

  for (auto& [m, d] : levels) {
    for (Slot& slot : MatchesAccess::slots(*m)) {
      if (slot.arg->is_global()) {
        const auto& [value, source] = resolved.at(slot.arg);
        slot.value = value;
        slot.source = source;
      } else if (slot.arg->falls_back_to_global_value() &&
                 source_rank(slot.source) < source_rank(ValueSource::environment)) {
        for (const auto& [arg, value_source] : resolved) {
          if (arg->id() == slot.arg->id() && arg->kind() == slot.arg->kind() &&
              value_source.second != ValueSource::absent) {
            slot.value = value_source.first;
            slot.source = value_source.second;
          }
        }
      }
    }
  }
}

}  // namespace

// Help printed because a required subcommand was missing exits 2, like a usage error.
int ParseOutcome::exit_code() const {
  switch (kind) {
    case OutcomeKind::parsed:
    case OutcomeKind::help:
    case OutcomeKind::version: return 0;
    case OutcomeKind::usage_error:
    case OutcomeKind::help_on_error: return 2;
  }
  return 2;
}

// Help and version go to standard output; usage errors and help_on_error go to standard error.
bool ParseOutcome::to_stdout() const { return kind == OutcomeKind::help || kind == OutcomeKind::version; }

// Takes the part after the last '/', so "/usr/bin/tool" gives "tool". An empty line or a word
// ending in '/' falls back to the root's name.
std::string program_name(const std::vector<std::string>& args, const Command& root) {
  if (args.empty()) return root.name();
  const std::string& path = args.front();
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? root.name() : to_valid_utf8(std::string(name));
}

ParseOutcome parse(const Command& root, const std::vector<std::string>& args, const api::EnvLookup& env) {
  Parser parser(args, program_name(args, root), env);
  ParseOutcome outcome;
  // An early outcome (help, version or error) is returned without merging globals; only a full
  // parse is merged.
  if (auto early = parser.parse_level({&root}, outcome.matches)) return std::move(*early);
  merge_globals(outcome.matches);
  return outcome;
}

}  // namespace vaxtel::cli::argparse
