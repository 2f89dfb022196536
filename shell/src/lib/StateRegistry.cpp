/*
 * Turns a compiler's type name into a readable one for registry messages.
 */
#include "lib/StateRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace orvane {

std::string demangle_type_name(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                &std::free);
    // Any demangling failure gives back the name exactly as given.
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace orvane
