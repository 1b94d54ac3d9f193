# Sourced: prints the project's C++ sources under $1, one a line: what git
# tracks plus new files not yet added, without build folders or ignored files.
velmora_sources() {
    git -C "$1" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' \
        | grep -Ev '(^|/)build[^/]*/' \
        | while read -r f; do [ -f "$1/$f" ] && printf '%s\n' "$f"; done
}

# Goes to the checkout $1, or exits 77 (skipped) when it is not one.
velmora_enter_checkout() {
    if ! git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "SKIP: $1 is not a git checkout"
        exit 77
    fi
    cd "$1"
}
