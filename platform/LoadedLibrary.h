#pragma once

#include <cstring>

// A shared library opened when it is first needed rather than at start:
// its code, its relocations and the libraries it needs in turn stay out of
// the process until then. The sound libraries are used so, for a program
// that may never play a sound.
namespace LoadedLibrary {

// The library by its soname, opened for good; null where it is missing.
void *open(const char *soname);
void *symbol(void *library, const char *name);

template <typename Function> bool resolve(void *library, const char *name, Function &slot)
{
    void *const address = symbol(library, name);
    static_assert(sizeof slot == sizeof address);
    std::memcpy(&slot, &address, sizeof slot);
    return address != nullptr;
}

} // namespace LoadedLibrary

// In a source file, inside an unnamed namespace:
//   #define PULSE_FUNCTIONS(F) F(pa_mainloop_new) F(pa_mainloop_free)
//   VELMORA_LOADED_LIBRARY(Pulse, "libpulse.so.0", PULSE_FUNCTIONS)
// declares Pulse::pa_mainloop_new and so on, pointers of the functions' own
// types, and Pulse::load(), which opens the library and fills them on its
// first call and tells whether all of them were found. Call load() before
// any of them.
#define VELMORA_LOADED_POINTER(name) decltype(&::name) name = nullptr;
#define VELMORA_LOADED_RESOLVE(name) found = LoadedLibrary::resolve(library, #name, name) && found;
#define VELMORA_LOADED_LIBRARY(space, soname, functions)                                           \
    namespace space {                                                                              \
    functions(VELMORA_LOADED_POINTER) bool load()                                                  \
    {                                                                                              \
        static const bool loaded = [] {                                                            \
            void *const library = LoadedLibrary::open(soname);                                     \
            if (!library)                                                                          \
                return false;                                                                      \
            bool found = true;                                                                     \
            functions(VELMORA_LOADED_RESOLVE) return found;                                        \
        }();                                                                                       \
        return loaded;                                                                             \
    }                                                                                              \
    }
