// Managed application state: one value per type, registered before the application is built.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "shell/core/result.hpp"

namespace shell {

class StateStore {
 public:
  // Registers `value` under its type; a second value of the same type is refused (returns false).
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return map_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value))).second;
  }

  // The value of type T, or nullptr when none was registered.
  template <class T>
  T* try_get() const {
    auto it = map_.find(std::type_index(typeid(T)));
    return it == map_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The value of type T, or the error "state not managed: <type>" naming it.
  template <class T>
  Result<T*> get() const {
    if (T* p = try_get<T>()) return p;
    return error("state not managed: " + type_name(typeid(T)));
  }

  static std::string type_name(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d != nullptr) ? d : t.name();
    std::free(d);
    return out;
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace shell
