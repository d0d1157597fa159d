#!/usr/bin/env python3
"""Counts the files of a tree that are opened and read while it runs (inotify on every folder of
the tree, through the C library; no package needed). Writes "ready" to OUT once every folder is
watched, and "opened=N read=M" (distinct files) when it gets SIGINT or SIGTERM. Used by
bench/playlist_bench.sh to show that a folder scan reads no file's content.
    usage: inotify_count.py TREE OUT"""
import ctypes
import os
import select
import signal
import struct
import sys

IN_ACCESS, IN_OPEN, IN_ISDIR = 0x1, 0x20, 0x40000000

tree, out = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL("libc.so.6", use_errno=True)
fd = libc.inotify_init1(os.O_NONBLOCK)
if fd < 0:
    sys.exit("inotify_init1 failed")
watches = {}
for folder, _, _ in os.walk(tree):
    wd = libc.inotify_add_watch(fd, folder.encode(), IN_ACCESS | IN_OPEN)
    if wd < 0:
        sys.exit(f"cannot watch {folder} (errno {ctypes.get_errno()}): raise "
                 "fs.inotify.max_user_watches")
    watches[wd] = folder

opened, read = set(), set()
stop = False


def finish(*_):
    global stop
    stop = True


signal.signal(signal.SIGINT, finish)
signal.signal(signal.SIGTERM, finish)
with open(out, "w") as f:
    f.write("ready\n")


def drain():
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return
        at = 0
        while at + 16 <= len(data):
            wd, mask, _, size = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + size].rstrip(b"\0").decode(errors="replace")
            at += 16 + size
            if mask & IN_ISDIR or not name:
                continue
            key = (wd, name)
            if mask & IN_OPEN:
                opened.add(key)
            if mask & IN_ACCESS:
                read.add(key)


while not stop:
    try:
        select.select([fd], [], [], 0.2)
    except InterruptedError:
        pass
    drain()
drain()
with open(out, "a") as f:
    f.write(f"opened={len(opened)} read={len(read)}\n")
