#pragma once
// Result<T, E>: a value or the error that prevented it. Failures from outside
// (network, files, user input) travel as values; no exception crosses a module.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vaxtel {

// Wrap a value or an error where the two types could be confused. When the value and error
// types are the same, only the wrapped forms are accepted.
template <class T>
struct Ok {
  T value;
};
template <class T>
Ok(T) -> Ok<T>;

template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class Result;

namespace detail {
template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<Result<T, E>> : std::true_type {};
}  // namespace detail

[[noreturn]] inline void result_misuse(const char* what) {
  std::fprintf(stderr, "internal error: %s\n", what);
  std::fflush(stderr);
  std::_Exit(101);
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  static constexpr bool k_ambiguous = std::is_same_v<T, E>;

  template <class U = T,
            std::enable_if_t<!k_ambiguous && std::is_constructible_v<T, U&&> &&
                                 !std::is_same_v<std::decay_t<U>, Result> && !std::is_same_v<std::decay_t<U>, E>,
                             int> = 0>
  Result(U&& value) : m_data(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class F = E, std::enable_if_t<!k_ambiguous && std::is_same_v<F, E>, int> = 0>
  Result(const E& error) : m_data(std::in_place_index<1>, error) {}
  template <class F = E, std::enable_if_t<!k_ambiguous && std::is_same_v<F, E>, int> = 0>
  Result(E&& error) : m_data(std::in_place_index<1>, std::move(error)) {}
  template <class U>
  Result(Ok<U> ok) : m_data(std::in_place_index<0>, std::move(ok.value)) {}
  template <class F>
  Result(Err<F> err) : m_data(std::in_place_index<1>, std::move(err.error)) {}
  // An error of a lower layer that converts to `E` (an ApiError into a CliError, say).
  template <class F,
            std::enable_if_t<!k_ambiguous && !std::is_same_v<std::decay_t<F>, E> && !std::is_constructible_v<T, F&&> &&
                                 std::is_convertible_v<F&&, E> && !detail::IsResult<std::decay_t<F>>::value,
                             int> = 0>
  Result(F&& error) : m_data(std::in_place_index<1>, E(std::forward<F>(error))) {}
  // The result of a lower layer, its error converted.
  template <class U, class F,
            std::enable_if_t<!std::is_same_v<Result<U, F>, Result> && std::is_constructible_v<T, U&&> &&
                                 std::is_convertible_v<F&&, E>,
                             int> = 0>
  Result(Result<U, F>&& other)
      : m_data(other.ok() ? std::variant<T, E>(std::in_place_index<0>, std::move(other).value())
                          : std::variant<T, E>(std::in_place_index<1>, E(std::move(other).error()))) {}

  bool ok() const { return m_data.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    if (!ok()) result_misuse("value() of a failed Result");
    return std::get<0>(m_data);
  }
  const T& value() const& {
    if (!ok()) result_misuse("value() of a failed Result");
    return std::get<0>(m_data);
  }
  T&& value() && {
    if (!ok()) result_misuse("value() of a failed Result");
    return std::get<0>(std::move(m_data));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & {
    if (ok()) result_misuse("error() of a successful Result");
    return std::get<1>(m_data);
  }
  const E& error() const& {
    if (ok()) result_misuse("error() of a successful Result");
    return std::get<1>(m_data);
  }
  E&& error() && {
    if (ok()) result_misuse("error() of a successful Result");
    return std::get<1>(std::move(m_data));
  }

 private:
  std::variant<T, E> m_data;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(const E& error) : m_error(error) {}
  Result(E&& error) : m_error(std::move(error)) {}
  template <class F>
  Result(Err<F> err) : m_error(std::move(err.error)) {}
  // An error of a lower layer that converts to `E`.
  template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, E> && std::is_convertible_v<F&&, E> &&
                                          !detail::IsResult<std::decay_t<F>>::value,
                                      int> = 0>
  Result(F&& error) : m_error(E(std::forward<F>(error))) {}
  // The result of a lower layer, its error converted.
  template <class F, std::enable_if_t<!std::is_same_v<F, E> && std::is_convertible_v<F&&, E>, int> = 0>
  Result(Result<void, F>&& other) {
    if (!other.ok()) m_error.emplace(std::move(other).error());
  }

  bool ok() const { return !m_error.has_value(); }
  explicit operator bool() const { return ok(); }

  E& error() & {
    if (ok()) result_misuse("error() of a successful Result");
    return *m_error;
  }
  const E& error() const& {
    if (ok()) result_misuse("error() of a successful Result");
    return *m_error;
  }
  E&& error() && {
    if (ok()) result_misuse("error() of a successful Result");
    return std::move(*m_error);
  }

 private:
  std::optional<E> m_error;
};

}  // namespace vaxtel
