// A small result type for module edges: a value, or one error text meant for the user.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace shell {

// The error side of a Result: one message, passed up unchanged.
struct Error {
  // Result keeps only this text: the Error struct itself is not stored, and error() and
  // take_error() hand back the string.
  std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  // These constructors are implicit so that a function can return a T or error(...) directly.
  // in_place_index picks the side even when T is std::string, because then both alternatives have
  // the same type.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error e) : v_(std::in_place_index<1>, std::move(e.message)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // On an error Result the assert stops debug builds; without assertions, std::get throws
  // std::bad_variant_access.
  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(v_);
  }
  // Returns an rvalue reference, so the message is moved only when the caller builds a string from
  // it, as error(r.take_error()) does.
  std::string&& take_error() {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  std::variant<T, std::string> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Default construction means success, so a Result<void> function ends with return {}.
  Result() = default;
  Result(Error e) : err_(std::move(e.message)), ok_(false) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const {
    assert(!ok_);
    return err_;
  }
  std::string&& take_error() {
    assert(!ok_);
    return std::move(err_);
  }

 private:
  std::string err_;
  bool ok_ = true;
};

}  // namespace shell
