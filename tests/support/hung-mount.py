#!/usr/bin/python3
# hung-mount.py MOUNTPOINT LOG: a FUSE file system with one sound file,
# hung.wav, that lists and stats like any file but whose open never answers,
# the way a file on a hung network mount does. Each open that arrives is
# written to LOG ("open /hung.wav") once it is waiting. Killing this process
# (SIGKILL) ends the mount and every open waiting on it.
#
# Runs in the foreground; Debian's python3-fuse.
import errno
import stat
import sys
import threading

import fuse

fuse.fuse_python_api = (0, 2)

log = open(sys.argv.pop(), "a", buffering=1)
never = threading.Event()


class HungMount(fuse.Fuse):
    def getattr(self, path):
        st = fuse.Stat()
        if path == "/":
            st.st_mode = stat.S_IFDIR | 0o755
            st.st_nlink = 2
        elif path == "/hung.wav":
            st.st_mode = stat.S_IFREG | 0o644
            st.st_nlink = 1
            st.st_size = 88244
        else:
            return -errno.ENOENT
        return st

    def readdir(self, path, offset):
        for name in (".", "..", "hung.wav"):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        log.write("open %s\n" % path)
        never.wait()
        return -errno.EIO


server = HungMount()
server.parse()
server.multithreaded = True
server.main()
