// Managed application state: one value per type, registered before the application is built.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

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

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace shell
