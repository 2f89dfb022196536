#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "lib/Result.h"

namespace orvane {

std::string demangle_type_name(const char* mangled);

// The name a type is known by in registry messages, e.g. "orvane::BackendProcess".
// Specialise to override.
template <class T>
struct state_type_name {
    static std::string value() { return demangle_type_name(typeid(T).name()); }
};

// Managed state: at most one record per type, found by its type. Records live as long as the
// registry; pointers handed out stay valid until then.
class StateRegistry {
public:
    template <class T>
    Result<void> manage(std::unique_ptr<T> record) {
        std::lock_guard lock(m_mutex);
        auto [it, inserted] = m_records.try_emplace(std::type_index(typeid(T)));
        if (!inserted)
            return err(
                Error{0, "state for type '" + state_type_name<T>::value() + "' is already being managed"});
        it->second = std::shared_ptr<T>(std::move(record));
        return ok();
    }

    template <class T>
    T* try_get() const {
        std::lock_guard lock(m_mutex);
        auto it = m_records.find(std::type_index(typeid(T)));
        return it == m_records.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_records;  // deleter keeps the real type
};

}  // namespace orvane
