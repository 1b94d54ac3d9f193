# Sourced: prints the project's C++ sources under $1, one a line: what git
# tracks plus new files not yet added, without build folders or ignored files.
velmora_sources() {
    git -C "$1" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' \
        | grep -Ev '(^|/)build[^/]*/' \
        | while read -r f; do [ -f "$1/$f" ] && printf '%s\n' "$f"; done
}
