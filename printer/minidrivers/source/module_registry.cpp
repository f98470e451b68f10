/*
 * Looks a module up by exact, case-sensitive name; an unknown name gives nullptr.
 */
#include "module_source.h"

namespace minidriver {

const ModuleSource *module_by_name(const std::string &name) {
    for (const ModuleSource *m : {&jxa4100e(), &jxa570s(), &jxa2400()})
        if (m->name == name)
            return m;
    return nullptr;
}

} // namespace minidriver
