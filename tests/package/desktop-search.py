#!/usr/bin/python3
"""desktop-search.py APPLICATIONS_DIR: the desktop's search over the two
menu entries, by the desktop's own rules (GLib's Gio.DesktopAppInfo.search,
which GNOME uses and others copy): a match in the name ranks above one in
the keywords, and that above one in the comment; entries that rank alike
come in the order of their file names, where the delete tool's comes first.
So the delete tool, which deletes every setting after one keypress, must
never rank with or above the clock when the clock is looked for, and is
found when asked for. No word of its name may be one the clock is found by."""
import os
import shutil
import sys
import tempfile

CLOCK = "org.velmora.Zantor.desktop"
TOOL = "org.velmora.KivRDel.desktop"

# language, query, the entries of the best group, whether the tool is found
# at all (None: either way)
CASES = [
    ("C", "velmora", [CLOCK], True),
    ("C", "ｖｅｌｍｏｒａ", [CLOCK], True),
    ("C", "Velm", [CLOCK], True),
    ("C", "clock", [CLOCK], None),
    ("C", "time", [CLOCK], None),
    # The Japanese word for a clock finds it in any session, not only in
    # a Japanese one.
    ("C", "時計", [CLOCK], None),
    ("de", "時計", [CLOCK], None),
    ("C", "delete", [TOOL], True),
    ("C", "settings", [TOOL], True),
    ("C", "reset", [TOOL], True),
    ("ja", "velmora", [CLOCK], True),
    ("ja", "Ｖｅｌｍｏｒａ", [CLOCK], True),
    ("ja", "時計", [CLOCK], None),
    ("ja", "時報", [CLOCK], None),
    ("ja", "削除", [TOOL], True),
    ("ja", "設定", [TOOL], True),
]

CHILD = r"""
import json, sys
from gi.repository import Gio
print(json.dumps(Gio.DesktopAppInfo.search(sys.argv[1])))
"""


def search(data, language, query):
    import json
    import subprocess

    env = dict(os.environ, XDG_DATA_DIRS=data, XDG_DATA_HOME=os.path.join(data, "none"),
               LANGUAGE=language, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    out = subprocess.run([sys.executable, "-c", CHILD, query], env=env, check=True,
                         capture_output=True, text=True, timeout=60).stdout
    return json.loads(out)


def main():
    source = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as data:
        os.makedirs(os.path.join(data, "applications"))
        for name in (CLOCK, TOOL):
            shutil.copy(os.path.join(source, name), os.path.join(data, "applications"))
        for language, query, best, tool_found in CASES:
            groups = search(data, language, query)
            found = [entry for group in groups for entry in group]
            ok = bool(groups) and sorted(groups[0]) == sorted(best) and tool_found in (None, TOOL in found)
            print(f"{'ok  ' if ok else 'FAIL'} {language:2} {query!r}: {groups}")
            failures += not ok
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
