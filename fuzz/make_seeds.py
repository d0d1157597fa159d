#!/usr/bin/env python3
"""Writes the fuzz seeds: a few small, valid inputs per target, built here byte by byte (the
codec files with the encoders tools/setup installs) so each run starts inside the parser
instead of at its first magic check.
usage: make_seeds.py OUTDIR  (writes OUTDIR/<target>/<seed>)"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile


def utf16(text):
    return text.encode("utf-16-le")


def le32(n):
    return struct.pack("<I", n)


def be32(n):
    return struct.pack(">I", n)


def syncsafe(n):
    return bytes((n >> s) & 0x7F for s in (21, 14, 7, 0))


# --- ID3 and MPEG -----------------------------------------------------------------------------
def frame22(fid, body):
    return fid.encode() + len(body).to_bytes(3, "big") + body


def frame23(fid, body, flags=0):
    return fid.encode() + be32(len(body)) + struct.pack(">H", flags) + body


def frame24(fid, body, flags=0):
    return fid.encode() + syncsafe(len(body)) + struct.pack(">H", flags) + body


def id3v2(major, frames, flags=0, padding=0, ext=b""):
    body = ext + frames + bytes(padding)
    head = b"ID3" + bytes((major, 0, flags)) + syncsafe(len(body))
    footer = b"3DI" + head[3:] if flags & 0x10 else b""
    return head + body + footer


def unsync(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


def latin1(text):
    return b"\x00" + text.encode("latin-1")


def bom16(text):
    return b"\x01" + b"\xff\xfe" + utf16(text)


def be16(text):
    return b"\x02" + text.encode("utf-16-be")


def utf8(text):
    return b"\x03" + text.encode("utf-8")


def tag22():
    frames = b"".join([
        frame22("TT2", latin1("Title 2.2")),
        frame22("TP1", latin1("Artist")),
        frame22("TAL", latin1("Album")),
        frame22("TYE", latin1("1998")),
        frame22("TCO", latin1("(17)")),
        frame22("TRK", latin1("3/12")),
        frame22("TPA", latin1("1/2")),
        frame22("COM", b"\x00eng" + b"\x00" + b"plain comment"),
        frame22("TXX", latin1("replaygain_track_gain\x00-3.20 dB")),
        frame22("PIC", b"\x00PNG\x03\x00" + bytes(8)),
    ])
    return id3v2(2, frames, padding=16)


def frames23():
    return b"".join([
        frame23("TIT2", bom16("Заголовок 2.3")),
        frame23("TPE1", b"\x01\xfe\xff" + "Исполнитель".encode("utf-16-be")),
        frame23("TALB", be16("Альбом")),
        frame23("TPE2", latin1("Album Artist")),
        frame23("TYER", latin1("2001")),
        frame23("TCON", latin1("(13)Pop")),
        frame23("TRCK", latin1("7")),
        frame23("TPOS", latin1("2/2")),
        frame23("TCOM", bom16("Composer")),
        frame23("TPUB", latin1("Publisher")),
        frame23("TBPM", latin1("120")),
        frame23("COMM", b"\x01eng" + b"\xff\xfe" + utf16("desc") + b"\x00\x00" +
                b"\xff\xfe" + utf16("described")),
        frame23("COMM", b"\x00eng\x00plain"),
        frame23("TXXX", bom16("REPLAYGAIN_ALBUM_GAIN") + b"\x00\x00" + b"\xff\xfe" +
                utf16("+1.50 dB")),
        frame23("TXXX", latin1("replaygain_album_peak\x000.988")),
        frame23("PRIV", b"owner\x00" + bytes(range(16))),
        frame23("APIC", b"\x00image/png\x00\x03\x00" + b"\xff\xd8\xff\xe0" + bytes(4), 0x0000),
    ])


def tag23():
    return id3v2(3, frames23(), padding=32)


def tag23_unsync():
    frames = frames23()
    return id3v2(3, unsync(frames), flags=0x80)


def tag23_extended():
    # Extended header: size (excluding itself), flags, padding size.
    ext = be32(6) + b"\x00\x00" + be32(0)
    return id3v2(3, frames23(), flags=0x40, ext=ext)


def tag24(footer=False):
    frames = b"".join([
        frame24("TIT2", utf8("Заголовок 2.4 ♫")),
        frame24("TPE1", utf8("Исполнитель\x00Second")),
        frame24("TALB", utf8("Альбом")),
        frame24("TPE2", utf8("Various")),
        frame24("TDRC", utf8("2024-05-01")),
        frame24("TCON", utf8("Rock\x00Pop")),
        frame24("TRCK", utf8("1/9")),
        frame24("TCOM", bom16("Composer 2.4")),
        frame24("COMM", b"\x03eng\x00" + "комментарий".encode()),
        frame24("TXXX", utf8("REPLAYGAIN_TRACK_PEAK\x000.5")),
        frame24("TXXX", utf8("user\x00value")),
        # Frame-level unsynchronisation and data length indicator.
        frame24("TPUB", syncsafe(4) + utf8("Pub"), 0x0003),
        frame24("TBPM", latin1("98")),
    ])
    return id3v2(4, frames, flags=0x10 if footer else 0, padding=0 if footer else 64)


def id3v1(track=5, genre=17):
    block = bytearray(128)
    block[0:3] = b"TAG"
    for at, size, text in ((3, 30, b"v1 title"), (33, 30, b"v1 artist"), (63, 30, b"v1 album"),
                           (93, 4, b"1987"), (97, 28, b"v1 comment")):
        block[at:at + len(text)] = text
    block[125] = 0
    block[126] = track
    block[127] = genre
    return bytes(block)


def mpeg_frame(header, size, side_info, payload=b""):
    frame = bytearray(size)
    frame[0:4] = header
    at = 4 + side_info
    frame[at:at + len(payload)] = payload
    return bytes(frame)


def lame_ext(delay, padding):
    ext = bytearray(36)
    ext[0:9] = b"LAME3.100"
    ext[9] = 0x03          # revision / VBR method
    ext[10] = 0x50         # lowpass
    ext[21] = delay >> 4
    ext[22] = ((delay & 0x0F) << 4) | (padding >> 8)
    ext[23] = padding & 0xFF
    return bytes(ext)


def xing(frames, size, vbr=True, delay=576, padding=1105):
    flags = 0x0F
    toc = bytes(min(255, i * 256 // 100) for i in range(100))
    return ((b"Xing" if vbr else b"Info") + be32(flags) + be32(frames) + be32(size) + toc +
            be32(78) + lame_ext(delay, padding))


def mp3_stream():
    # MPEG 1 layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417-byte frames, 32 bytes side info.
    header = b"\xff\xfb\x90\x40"
    first = mpeg_frame(header, 417, 32, xing(3, 417 * 4))
    return first + b"".join(mpeg_frame(header, 417, 32) for _ in range(3))


def mp3_mpeg2_info():
    # MPEG 2 layer III, 32 kbit/s, 22.05 kHz, mono: 144 * 32000 / 22050 / 2 = 104 bytes, side
    # info 9 bytes; a CBR "Info" frame with the LAME extension and no TOC.
    header = b"\xff\xf3\x40\xc0"
    info = b"Info" + be32(0x03) + be32(2) + be32(104 * 3) + lame_ext(1152, 300)
    first = mpeg_frame(header, 104, 9, info)
    return first + mpeg_frame(header, 104, 9) + mpeg_frame(header, 104, 9)


def id3_seeds():
    return {
        "v22": tag22(),
        "v23_utf16": tag23(),
        "v23_unsync": tag23_unsync(),
        "v23_extended": tag23_extended(),
        "v24_utf8": tag24(),
        "v24_footer": tag24(footer=True),
        "v1_only": id3v1(),
        "file_v24_lame_v1": tag24() + mp3_stream() + id3v1(track=0, genre=255),
        "file_v23_mpeg2": tag23() + mp3_mpeg2_info(),
        "stream_lame": mp3_stream(),
    }


# --- Vorbis comments --------------------------------------------------------------------------
def vorbis_comment(vendor, entries, framing=True):
    out = le32(len(vendor)) + vendor + le32(len(entries))
    for e in entries:
        out += le32(len(e)) + e
    return out + (b"\x01" if framing else b"")


def vorbis_seeds():
    tags = [
        "TITLE=Заголовок", "ARTIST=Исполнитель", "ALBUM=Альбом", "ALBUMARTIST=Various",
        "DATE=2020", "GENRE=Rock", "TRACKNUMBER=4", "TRACKTOTAL=12", "DISCNUMBER=1",
        "COMPOSER=C", "ORGANIZATION=Label", "BPM=100", "COMMENT=text", "DESCRIPTION=d",
        "REPLAYGAIN_TRACK_GAIN=-6.50 dB", "REPLAYGAIN_TRACK_PEAK=0.99",
        "REPLAYGAIN_ALBUM_GAIN=-5.00 dB", "REPLAYGAIN_ALBUM_PEAK=1.0", "artist=Second",
    ]
    return {
        "full": vorbis_comment(b"Velmor seed", [t.encode() for t in tags]),
        "empty": vorbis_comment(b"", [], framing=False),
        "empty_value": vorbis_comment(b"v", [b"TITLE=", b"X=="]),
    }


# --- WAVE -------------------------------------------------------------------------------------
def chunk(cid, body):
    return cid + le32(len(body)) + body + (b"\x00" if len(body) & 1 else b"")


def fmt(tag, channels, rate, bits):
    align = channels * bits // 8
    return struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)


def extensible(channels, rate, bits, valid, mask, sub):
    guid_tail = bytes((0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                       0x9B, 0x71))
    return (fmt(0xFFFE, channels, rate, bits) + struct.pack("<HHI", 22, valid, mask) +
            struct.pack("<H", sub) + guid_tail)


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + le32(len(body)) + body


def info_list():
    return chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Name\x00") + chunk(b"IART", b"Artist\x00") +
                 chunk(b"ICMT", b"odd"))


def wave_seeds():
    pcm16 = bytes(range(64))
    rf64_data = bytes(48)
    ds64 = struct.pack("<QQQI", 0, len(rf64_data), len(rf64_data) // 4, 0)
    rf64_body = (b"WAVE" + chunk(b"ds64", ds64) + chunk(b"fmt ", fmt(1, 2, 48000, 16)) +
                 b"data" + le32(0xFFFFFFFF) + rf64_data)
    return {
        "pcm16_stereo_info": riff([chunk(b"fmt ", fmt(1, 2, 44100, 16)), info_list(),
                                   chunk(b"data", pcm16)]),
        "pcm8_mono": riff([chunk(b"fmt ", fmt(1, 1, 8000, 8)), chunk(b"data", bytes(17))]),
        "float32": riff([chunk(b"fmt ", fmt(3, 2, 96000, 32)), chunk(b"data", bytes(32))]),
        "extensible24": riff([chunk(b"fmt ", extensible(6, 48000, 24, 20, 0x3F, 1)),
                              chunk(b"junk", b"x" * 5), chunk(b"data", bytes(36))]),
        "extensible32_float": riff([chunk(b"fmt ", extensible(2, 44100, 32, 32, 3, 3)),
                                    chunk(b"data", bytes(16)), info_list()]),
        "rf64": b"RF64" + le32(0xFFFFFFFF) + rf64_body,
        "cut_data": riff([chunk(b"fmt ", fmt(1, 2, 44100, 16))]) + b"data" + le32(4096) + bytes(8),
    }


# --- Text formats -----------------------------------------------------------------------------
def command_line_seeds():
    lines = {
        "paths": '"C:\\Program Files\\Velmor\\Velmor.exe" /NEW /CLASS=Velmor2 '
                 '/CONFIG=C:\\cfg\\v.ini /INIDIR= C:\\ini\\  /M3UDIR=C:\\lists\\ "a b.mp3" c.ogg',
        "add_reg": "Velmor.exe /ADD /REG=AVCNDLS /NOREG x.mp3 \"y z.flac\"",
        "bookmark": 'Velmor.exe /BOOKMARK "C:\\music\\song.mp3"',
        "return": "Velmor.exe /RETURN=-2147483649",
        "burn": "Velmor.exe /BURN=D,C:\\list.m3u,1234",
        "actions": "Velmor.exe /UNREG /DELM3U /CLOSE /KILL /DOREG /WATCHER abc /?",
        "quotes": '"Velmor.exe"/add"C:\\a"b "" "unterminated',
    }
    seeds = {k: utf16(v) for k, v in lines.items()}
    # ParseBurnArgument reads the raw bytes as ANSI.
    seeds["burn_ansi"] = b"E,C:\\burn list.m3u8,987654"
    return seeds


def paths_ini_seeds():
    values = {
        "variables": "%APPDATA%\\Velmor\\%USERNAME%",
        "folders": "{26}\\Velmor\\{5}{0}{123456789}",
        "undefined": "%UNDEFINED%x%%{}{abc}%",
        "unclosed": "  C:\\dir\\ %OPEN {7",
        "long": "%LONGNAME%" * 40,
    }
    return {k: bytes([i * 37 % 256]) + v.encode("latin-1") for i, (k, v) in
            enumerate(values.items())}


def eq_data_seeds():
    return {
        "default": b"31,31,31,31,31,31,31,31,31,31",
        "extremes": b"0,63,64,99999999999999999999,5,6,7,8,9,10,11",
        "separators": b"1;2 3x4,,5",
        "short": b"63,0,",
    }


def title_format_seeds():
    formats = {
        "basic": "[%artist% - ]%title%",
        "ifs": "$if(%album%,%album%,'no album') $if2(%xa%,%b%) $if3(%xa%,%xb%,last)",
        "functions": "$left(%title%,5)$right(%artist%,3)$upper(a)$lower(B)$num(%track%,3)"
                     "$len(%title%)$repeat(ab,3)$abbr(%album% name,10)$filepart(%filename%)"
                     "$ext(%filename%)",
        "quotes": "'%literal%' '' [[%xa%]nested] $unknown(x) %% $if(,) $left(a)",
        "unbalanced": "$if(%a%,[%b%,'c",
    }
    return {k: bytes([200 - i * 30]) + utf16(v) for i, (k, v) in enumerate(formats.items())}


# --- codec files, made by the encoders --------------------------------------------------------
def encoded(suffix, commands):
    """Runs commands (with {wav} and {out} filled in) in a scratch folder; the output's bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        wav, out = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out" + suffix)
        for command in commands:
            subprocess.run([a.format(wav=wav, out=out) for a in command], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()


def tone(rate, channels, bits, seconds):
    return ["sox", "-D", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), "{wav}",
            "synth", str(seconds), "sine", "440", "sine", "1234", "gain", "-3"]


def ogg(rate, channels, seconds, serial):
    return encoded(".ogg", [tone(rate, channels, 16, seconds),
                            ["oggenc", "-Q", "-q", "0", "-s", str(serial), "-o", "{out}", "{wav}"]])


def flac(rate, channels, bits, seconds):
    return encoded(".flac", [tone(rate, channels, bits, seconds),
                             ["flac", "-s", "-f", "--blocksize=576", "-o", "{out}", "{wav}"]])


def vorbis_file_seeds():
    stereo, mono = ogg(8000, 2, 0.15, 1), ogg(8000, 1, 0.1, 2)
    return {
        "mono": mono,
        "stereo": stereo,
        # Chains: a link with fewer channels after the first, and one with more.
        "stereo_then_mono": stereo + mono,
        "mono_then_stereo": mono + stereo,
        "stereo_twice": stereo + ogg(8000, 2, 0.1, 3),
        "rate_change": stereo + ogg(11025, 2, 0.1, 4),
    }


def flac_file_seeds():
    plain = flac(8000, 1, 16, 0.1)
    return {
        "mono16": plain,
        "stereo24": flac(8000, 2, 24, 0.1),
        "mono8": flac(8000, 1, 8, 0.05),
        "id3_prefix": tag23() + plain,
    }


def mpeg_header_seeds():
    return {"stream_lame": mp3_stream(), "mpeg2_info": mp3_mpeg2_info(),
            "garbage_then_stream": b"\xff\xfb\x00\x00junk" + mp3_stream()}


# --- text files of the player: lists, ini, messages, language packs -----------------------------
def default_list_seeds():
    return {
        "m3u8": b"\xef\xbb\xbf#EXTM3U\r\n#EXTINF:12,Artist - Title\r\nMusic\\a.mp3\r\n"
                b"D:\\b.mp3\r\n\\\\srv\\c.mp3\r\nhttp://radio.example/x\r\n",
        "ansi": b"#EXTM3U\n#EXTINF:-1,\xcf\xe5\xf1\xed\xff\n\xcc\xf3\xe7\xfb\xea\xe0\\a.mp3\n\\root\\b\n",
        "foreign": b"a.wav\rb.wav\r\n#EXTINF:abc\n \t\n#x\nE:rel\n",
    }


def ini_seeds():
    return {
        "player": b"[Velmor]\r\nvolume=200\r\nskin=\"My skin.vsz\"\r\n[VelmorReg]\r\nNeedReg=0\r\n"
                  b"[out_wavfile]\r\nfolder=C:\\rec\r\n",
        "edit": b"Velmor\nkey\n  value with blanks  \n[velmor]\nKEY=old\n",
        "bom": b"\xef\xbb\xbf; comment\n[A]\nx = 1\n[a]\ny='2'\n=empty\n",
    }


def message_seeds():
    def pair(code, argument):
        return le32(code) + le32(argument)
    memory = utf16("C:\\Music\\a.mp3") + b"\x00\x00" + b"C:\\b.mp3\x00"
    return {
        # 100 by characters, 211/214 answers, then records pointing into the memory.
        "chars": bytes([3]) + pair(100, ord("x")) + pair(100, 0) + pair(214, 0) + memory,
        "pointers": bytes([2]) + pair(1100, 0x80000000) + pair(297, 0x80000000) + memory,
        "table": bytes([15]) + b"".join(pair(i, 0x80000000 + 2 * i) for i in range(15)) + memory,
    }


def lang_zip_bytes(entries, utf8_names=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if utf8_names:
                info.flag_bits |= 0x800
            z.writestr(info, data)
    return buffer.getvalue()


def lang_pack_seeds():
    return {
        "pack": lang_zip_bytes([("Velmor.lng", b"MZ" + bytes(64)), ("readme.txt", b"text"),
                                ("freeform/skins/a.bmp", b"BM"), ("skip.exe", b"x")]),
        "hostile": lang_zip_bytes([("../evil.dll", b"x"), ("freeform/../../x.txt", b"x"),
                                   ("C:\\abs.ini", b"x"), ("nul.txt", b"x"), ("ok.ini", b"y")]),
        "utf8": lang_zip_bytes([("Русский.lng", b"MZ"), ("freeform/папка/x.png", b"p")], True),
    }


def replay_gain_seeds():
    return {
        "full": b"-6.02 dB\n0.988\n+1.50 dB\n1.2\n\x01\x00\x10\x20\x30\x40",
        "album": b"\n\n-3 dB\n0.5\n\x00\x01",
        "normalize": b"2 dB\n0.01\n\n\n\x02\x00\xff\x7f\x00\x80",
        "junk": b"60 dB\n100\n-60.0dB\n1e3\n\x83",
    }


# --- playlists --------------------------------------------------------------------------------
# The first byte of each playlist seed picks the read options and the piece size in the targets.
def m3u_seeds():
    return {
        "extended": b"\x01\xef\xbb\xbf#EXTM3U\r\n#EXTINF:-1 tvg-name=\"a, b\",Radio\r\n"
                    b"http://host/stream\r\n#EXTINF:12.5,T\r\nsub\\a.mp3\r\n",
        "plain_lf": b"\x10a.mp3\nC:\\b.mp3\n\\c.mp3\rfile:///C:/d%20e.mp3\n",
        "ansi": b"\x22#EXTM3U\r\n#EXTINF:3,\xcf\xe5\xf1\xed\xff\r\n\xcc\xf3\xe7.mp3\r\n",
    }


def pls_seeds():
    return {
        "v2": b"\x01[playlist]\r\nFile1=a.mp3\r\nTitle1=A\r\nLength1=61\r\nFile3=c.mp3\r\n"
              b"Repeat3=2\r\nNumberOfEntries=2147483647\r\nVersion=2\r\n",
        "sections": b"\x13File2=x\n[other]\nFile1=y\n[PLAYLIST]\nfile1=z\nLength1=-1\n",
    }


def reference_seeds():
    refs = "[Reference]\r\nRef1=http://host/path/stream\r\nRef2=http://host/a?b=1\r\n"
    return {
        "ansi": b"\x01" + refs.encode(),
        "utf16": b"\x05\xff\xfe" + utf16(refs),
        "quoted": b"\x09[reference]\nref1 = \"mms://x\"\nRef3=gap\n",
    }


def path_seeds():
    paths = ["C:\\Music\\a.mp3\0C:\\Music", "http://host/list.pls?x=1&y=2\0D:\\",
             "file:///C:/a%20b/%D0%9F.mp3\0", "\\\\srv\\share\\x.lnk\0\\\\srv",
             "cda://E\0", "C:\\Music\\#x\0C:\\Music\\"]
    return {f"p{i}": utf16(p) for i, p in enumerate(paths)}
# --- skins ----------------------------------------------------------------------------------
def zip_bytes(entries):
    import io
    import zipfile
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, deflate in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
            z.writestr(info, data)
    return buf.getvalue()


def skin_archive_seeds():
    classic = zip_bytes([("Blue/main.bmp", b"BM" + bytes(60), True),
                         ("Blue/region.txt", b"[Normal]\nNumPoints=3\nPointList=0,0 9,0 0,9\n", False),
                         ("../evil.bmp", b"x", False), ("C:/x.txt", b"y", True)])
    modern = zip_bytes([("skin.xml", b"<skin/>", False), ("xml/a.xml", b"<a/>", True),
                        ("img/b.png", b"png", False)])
    return {
        "classic": b"\x00" + classic,
        "modern": b"\x01" + modern,
        "name-dots": b"Na/../b.bmp",
        "name-device": b"Nsub/COM1.txt",
        "name-plain": b"NFolder/main.bmp",
    }


def skin_region_seeds():
    return {
        "normal": b"[Normal]\r\nNumPoints=4\r\nPointList=0,0 275,0 275,116 0,116\r\n"
                  b"[WindowShade]\r\nNumPoints=4\r\nPointList=0,0,275,0,275,14,0,14\r\n"
                  b"[Equalizer]\r\nNumPoints=3, 3\r\nPointList=0,0 9,0 0,9; 1,1\r\n"
                  b"[EqualizerWS]\r\nNumPoints=2147483647,2147483647,2\r\nPointList=-1,-2\r\n",
    }


def pledit_seeds():
    return {
        "colours": b"[Text]\r\nNormal=#00FF00\r\nCurrent=FFFFFF\r\nNormalBG=#0x102030\r\n"
                   b"SelectedBG=\r\nmbFG=-12\r\nmbBG=#zz\r\nFont=Arial\r\n",
    }


def viscolor_seeds():
    lines = b"".join(b"%d,%d,%d, // colour %d\r\n" % (i * 10, 255 - i, i, i) for i in range(24))
    return {"full": lines, "short": b"1,2\n3,4,5\n", "nolineend": b"9,9,9"}


def bmp_file(width, height, bpp, compression, palette, pixels):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(pixels), 0, 0,
                       len(palette), 0)
    table = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + table + pixels


def bmp_seeds():
    return {
        "24bit": bmp_file(3, 2, 24, 0, [], bytes(range(24))),
        "32bit-topdown": bmp_file(2, -2, 32, 0, [], bytes(range(16))),
        "8bit": bmp_file(4, 2, 8, 0, [0xFF0000, 0x00FF00, 0x0000FF], bytes([0, 1, 2, 0, 2, 1, 0, 1])),
        "4bit": bmp_file(3, 1, 4, 0, [0, 0xFFFFFF, 0x123456], bytes([0x12, 0, 0, 0])),
        "1bit": bmp_file(9, 1, 1, 0, [0, 0xFFFFFF], bytes([0xA5, 0x80, 0, 0])),
        "rle8": bmp_file(4, 2, 8, 1, [0, 0xFF], bytes([4, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 1, 1, 0, 1])),
        "rle4": bmp_file(4, 2, 4, 2, [0, 0xFF, 0xFF00], bytes([4, 0x12, 0, 0, 0, 3, 0x21, 0x10, 0, 1])),
        "bitfields565": bmp_file(2, 1, 16, 3, [], struct.pack("<III", 0xF800, 0x07E0, 0x001F) + bytes([0xE0, 0x07, 0x00, 0xF8])),
    }


def main():
    out = sys.argv[1]
    targets = {
        "Id3": id3_seeds(),
        "VorbisComment": vorbis_seeds(),
        "WaveParser": wave_seeds(),
        "CommandLine": command_line_seeds(),
        "PathsIni": paths_ini_seeds(),
        "EqData": eq_data_seeds(),
        "TitleFormat": title_format_seeds(),
        "MpegFrameHeader": mpeg_header_seeds(),
        "IniDocument": ini_seeds(),
        "M3u": default_list_seeds(),
        "MessageCodes": message_seeds(),
        "LangPack": lang_pack_seeds(),
        "InVorbis": vorbis_file_seeds(),
        "InFlac": flac_file_seeds(),
        "ReplayGain": replay_gain_seeds(),
        "PlaylistM3u": m3u_seeds(),
        "PlaylistPls": pls_seeds(),
        "PlaylistReference": reference_seeds(),
        "PlaylistPath": path_seeds(),
        "SkinArchive": skin_archive_seeds(),
        "SkinRegion": skin_region_seeds(),
        "PleditTxt": pledit_seeds(),
        "VisColor": viscolor_seeds(),
        "Bmp": bmp_seeds(),
    }
    for target, seeds in targets.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
