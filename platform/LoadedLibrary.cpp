/*
 * Thin wrappers over dlopen and dlsym that return null when the lookup fails.
 */
#include "platform/LoadedLibrary.h"

#include <dlfcn.h>

namespace LoadedLibrary {

void *open(const char *soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void *symbol(void *library, const char *name)
{
    return dlsym(library, name);
}

} // namespace LoadedLibrary
