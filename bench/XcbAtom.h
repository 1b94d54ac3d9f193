#pragma once

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The atom named |name| on |c|, interned if the server does not know it yet.
// Without a reply the helper cannot go on: says so and exits with 1.
inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (!reply) {
        std::fprintf(stderr, "%s: cannot intern %s\n", program_invocation_short_name, name);
        std::exit(1);
    }
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}
