// Typed access to parsed values.
#include "cli/argparse/matches.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vaxtel::cli::argparse {

namespace {

// Names the C++ type that each kind is read as, for the mismatch message; "?" is reached only with
// a value outside the enum.
const char* kind_type_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::text: return "std::string";
    case ValueKind::i64: return "std::int64_t";
    case ValueKind::flag: return "bool";
  }
  return "?";
}

// Writes the message in one piece and flushes, since _Exit ends the process without flushing stdio
// streams.
[[noreturn]] void abort_mismatch(std::string_view id, const std::string& reason) {
  std::string message = "Mismatch between definition and access of `";
  message.append(id);
  message += "`. ";
  message += reason;
  message += '\n';
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

[[noreturn]] void abort_unknown(std::string_view id) {
  abort_mismatch(id,
                 "Unknown argument or group id. Make sure you are using the argument id "
                 "and not the short or long flags");
}

}  // namespace

Matches::Matches() = default;
Matches::~Matches() = default;
Matches::Matches(Matches&&) noexcept = default;
Matches& Matches::operator=(Matches&&) noexcept = default;

// Linear scan; the first slot with the id wins.
const Matches::Slot* Matches::find(std::string_view id) const {
  for (const Slot& slot : m_slots) {
    if (slot.id == id) return &slot;
  }
  return nullptr;
}

// An unknown id and a kind mismatch both end the program. The message names the kind asked for
// first and the declared kind second, e.g. "Could not downcast to bool, need to downcast to
// std::string".
Matches::Slot& Matches::slot_for(std::string_view id, ValueKind wanted) {
  const Slot* found = find(id);
  if (found == nullptr) abort_unknown(id);
  if (found->kind != wanted) {
    abort_mismatch(id, std::string("Could not downcast to ") + kind_type_name(wanted) + ", need to downcast to " +
                           kind_type_name(found->kind));
  }
  // The slot belongs to this non-const object, so dropping the const added by find is well
  // defined.
  return const_cast<Slot&>(*found);
}

// An empty slot (never filled, or already taken) gives nothing. Otherwise the text is moved out
// and the slot reset to empty and absent, so a second take gives nothing.
std::optional<std::string> Matches::take_text(std::string_view id) {
  Slot& slot = slot_for(id, ValueKind::text);
  if (!std::holds_alternative<std::string>(slot.value)) return std::nullopt;
  std::string value = std::move(std::get<std::string>(slot.value));
  slot.value = std::monostate{};
  slot.source = ValueSource::absent;
  return value;
}

std::optional<std::int64_t> Matches::take_i64(std::string_view id) {
  Slot& slot = slot_for(id, ValueKind::i64);
  if (!std::holds_alternative<std::int64_t>(slot.value)) return std::nullopt;
  const std::int64_t value = std::get<std::int64_t>(slot.value);
  slot.value = std::monostate{};
  slot.source = ValueSource::absent;
  return value;
}

// The parser starts flag slots at false, so the first take of a flag gives a value even when it
// was not given; the second take gives nothing.
std::optional<bool> Matches::take_flag(std::string_view id) {
  Slot& slot = slot_for(id, ValueKind::flag);
  if (!std::holds_alternative<bool>(slot.value)) return std::nullopt;
  const bool value = std::get<bool>(slot.value);
  slot.value = std::monostate{};
  slot.source = ValueSource::absent;
  return value;
}

Value Matches::take(const Arg& arg) { return take(arg.id(), arg.kind()); }

// Moves out whatever the slot holds, monostate included, and resets it the same way as the typed
// getters.
Value Matches::take(std::string_view id, ValueKind kind) {
  Slot& slot = slot_for(id, kind);
  Value value = std::move(slot.value);
  slot.value = std::monostate{};
  slot.source = ValueSource::absent;
  return value;
}

// After this, subcommand_name gives nothing as well.
std::optional<SubcommandMatches> Matches::take_subcommand() {
  if (!m_subcommand) return std::nullopt;
  SubcommandMatches taken = std::move(*m_subcommand);
  m_subcommand.reset();
  return taken;
}

std::optional<std::string_view> Matches::subcommand_name() const {
  if (!m_subcommand) return std::nullopt;
  return std::string_view(m_subcommand->name);
}

// Checks only that the id exists; the kind is not compared.
ValueSource Matches::source(std::string_view id) const {
  const Slot* slot = find(id);
  if (slot == nullptr) abort_unknown(id);
  return slot->source;
}

}  // namespace vaxtel::cli::argparse
