// hang-open: preloaded into the sound tests, it makes every open of a path
// whose name begins with "hang-" block for ever, the way an open on a hung
// network mount does. Every other open goes through unchanged.
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void blockOnHangingPath(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    if (std::strncmp(slash ? slash + 1 : path, "hang-", 5) != 0)
        return;
    for (;;)
        pause();
}

mode_t modeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char *, int, ...);
using OpenAtFunction = int (*)(int, const char *, int, ...);

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    blockOnHangingPath(path);
    static const auto real = next<OpenFunction>("open");
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    blockOnHangingPath(path);
    static const auto real = next<OpenFunction>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    blockOnHangingPath(path);
    static const auto real = next<OpenAtFunction>("openat");
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    blockOnHangingPath(path);
    static const auto real = next<OpenAtFunction>("openat64");
    return real(dir, path, flags, mode);
}
}
