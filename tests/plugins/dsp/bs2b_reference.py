#!/usr/bin/env python3
"""Crossfeeds raw stereo PCM with Debian's native libbs2b, the oracle for dsp_crossfeed.dll.
usage: bs2b_reference.py IN.raw OUT.raw RATE BITS LEVEL_FCUT LEVEL_FEED"""
import ctypes
import sys

src, dst, rate, bits, fcut, feed = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
lib = ctypes.CDLL("libbs2b.so.0")
lib.bs2b_open.restype = ctypes.c_void_p
for name in ("bs2b_set_level", "bs2b_set_srate"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_uint32]
for name in ("bs2b_cross_feed_s16le", "bs2b_cross_feed_s24le"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
lib.bs2b_close.argtypes = [ctypes.c_void_p]
handle = lib.bs2b_open()
lib.bs2b_set_level(handle, fcut | feed << 16)
lib.bs2b_set_srate(handle, rate)
data = bytearray(open(src, "rb").read())
frame = 2 * bits // 8
frames = len(data) // frame
buffer = (ctypes.c_uint8 * len(data)).from_buffer(data)
feed_fn = lib.bs2b_cross_feed_s16le if bits == 16 else lib.bs2b_cross_feed_s24le
feed_fn(handle, buffer, frames)
lib.bs2b_close(handle)
open(dst, "wb").write(bytes(data[: frames * frame]))
