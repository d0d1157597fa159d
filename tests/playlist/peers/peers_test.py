#!/usr/bin/env python3
"""Real clients on both sides of our playlist files, and real parsers on our exports.

usage: peers_test.py PLAYLIST_TOOL mpv|vlc|markup

mpv, vlc: lists our writers produce (M3U in the ANSI code page, M3U8, PLS; relative and absolute
paths; Cyrillic, blanks, '#', '&', '%', file addresses) over small real WAV files are played by
the peer with null outputs, and the files it opens must be our entries in our order; our own
reader must give the same. mpv also plays lists written the way other tools write them
(extended M3U with -1 durations, PLS version 2, percent-encoded file addresses, CR LF and LF, a
byte order mark or none), and our reader must give the files mpv played.
markup: the HTML view and the bookmark XML of hostile titles are parsed by Python's HTML and XML
parsers: no title adds markup, and every title reads back as text.
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import wave
import xml.etree.ElementTree as ET

TOOL = sys.argv[1]
WHAT = sys.argv[2]
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message)


def make_wav(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(open(path, "wb"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 400)


def tool(*args, stdin=""):
    done = subprocess.run([TOOL, *args], input=stdin.encode("utf-8"), capture_output=True,
                          timeout=60)
    if done.returncode != 0:
        raise SystemExit(f"playlist_tool {args} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout.decode("utf-8")


def our_paths(listfile, encoding):
    """The paths our reader gives, as bytes in the list's encoding."""
    paths = []
    for line in tool("read", listfile).splitlines():
        path = line.split("\t")[0]
        paths.append(os.path.normpath(path).encode(encoding, errors="replace"))
    return paths


def mpv_opened(listfile):
    done = subprocess.run(
        ["mpv", "--no-config", "--ao=null", "--vo=null", "--idle=no",
         "--term-playing-msg=PLAYING:${path}", listfile],
        capture_output=True, timeout=120, cwd=os.path.dirname(listfile))
    opened = []
    base = os.fsencode(os.path.dirname(listfile))
    for line in (done.stdout + done.stderr).split(b"\n"):
        if line.startswith(b"PLAYING:"):
            path = line[len(b"PLAYING:"):]
            if path.startswith(b"file://"):
                path = urllib.parse.unquote_to_bytes(path[len(b"file://"):])
            opened.append(os.path.normpath(os.path.join(base, path)))
    return opened


def vlc_opened(listfile, home):
    command = ["vlc", "--no-one-instance", "-I", "dummy", "--no-dbus", "--no-lua",
               "--aout=dummy", "--vout=dummy", "--play-and-exit", "--ignore-config",
               "--no-media-library", "-vv", listfile]
    # VLC refuses to run as root; CI runs as root, so it runs as nobody there.
    if os.geteuid() == 0:
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
    env = dict(os.environ, HOME=home)
    done = subprocess.run(command, capture_output=True, timeout=120, env=env)
    opened = []
    own = os.path.normpath(listfile).encode()
    for line in (done.stdout + done.stderr).split(b"\n"):
        if b"successfully opened" not in line or b"`file://" not in line:
            continue
        url = line.split(b"`", 1)[1].split(b"'", 1)[0]
        path = os.path.normpath(urllib.parse.unquote_to_bytes(url[len(b"file://"):]))
        if path != own:
            opened.append(path)
    return opened


# name, title, seconds; '/' separates folders; ".." leads out of the list's folder.
ENTRIES = [
    ("plain.wav", "Plain", 1),
    ("with blank.wav", "With, comma", 2),
    ("Кириллица.wav", "Песня", 3),
    ("sub dir/inner.wav", "", ""),
    ("amp&and.wav", "R&B <live>", 4),
    ("hash#mid.wav", "hash", -1),
    ("#lead.wav", "#lead", 5),
    ("percent%20.wav", "100%", 6),
    ("../outside dir/out.wav", "outside", 7),
]
ADDRESS = "addr target.wav"  # also written as a file:// address


def writer_direction(peer, home):
    root = tempfile.mkdtemp(prefix="velmor peers ")
    try:
        for fmt, encoding in (("m3u", "cp1251"), ("m3u8", "utf-8"), ("pls", "cp1251")):
            for absolute in (False, True):
                folder = os.path.join(root, f"{fmt}-{'abs' if absolute else 'rel'}", "lists")
                entries = []
                expected = []
                for name, title, seconds in ENTRIES:
                    if peer == "vlc" and ("#" in name or "%" in name):
                        continue  # VLC reads list lines as address references
                    if peer == "vlc" and encoding != "utf-8" and not name.isascii():
                        continue  # VLC reads lists without UTF-8 as Latin-1
                    full = os.path.normpath(os.path.join(folder, name))
                    # On this host a file name is bytes: an ANSI list names the code page's.
                    make_wav(os.fsdecode(full.encode(encoding)) if encoding != "utf-8" else full)
                    entries.append(f"{full}\t{title}\t{seconds}")
                    expected.append(full.encode(encoding))
                target = os.path.join(folder, ADDRESS)
                make_wav(target)
                entries.append("file://" + urllib.parse.quote(target) + "\tAddress\t1")
                expected.append(target.encode(encoding))
                listfile = os.path.join(folder, "list." + fmt)
                tool("write", listfile, *(["--absolute"] if absolute else []),
                     stdin="\n".join(entries) + "\n")
                for root_dir, dirs, files in os.walk(root):
                    os.chmod(root_dir, 0o755)
                    for f in files:
                        os.chmod(os.path.join(root_dir, f), 0o644)
                label = f"{peer} {fmt} {'absolute' if absolute else 'relative'}"
                opened = mpv_opened(listfile) if peer == "mpv" else vlc_opened(listfile, home)
                check(opened == expected, f"{label}: the peer opened {opened}, we wrote {expected}")
                print(f"{label}: {len(opened)} files opened in order")
                ours = our_paths(listfile, encoding)
                check(ours == expected, f"{label}: our reader gave {ours}, we wrote {expected}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def reader_direction():
    root = tempfile.mkdtemp(prefix="velmor theirs ")
    try:
        names = ["a.wav", "b c.wav", "Песня.wav", "sub/d.wav", "e&f.wav"]
        for name in names:
            make_wav(os.path.join(root, name))
        full = [os.path.join(root, n) for n in names]
        url = "file://" + urllib.parse.quote(full[2])
        cases = {
            # Extended M3U as players and taggers write it: LF, no mark, UTF-8, -1 durations.
            "lf.m3u": "#EXTM3U\n#EXTINF:-1,A\na.wav\n#EXTINF:12,B C\n" + full[1] + "\n"
                      "#EXTINF:-1,Песня\n" + url + "\nsub/d.wav\n#EXTINF:3,E\ne&f.wav\n",
            # The same with CR LF and a byte order mark.
            "crlf.m3u8": "\ufeff#EXTM3U\r\n#EXTINF:-1,A\r\na.wav\r\n" + full[1] + "\r\n" + url +
                         "\r\n#EXTINF:-1,\r\nsub/d.wav\r\ne&f.wav\r\n",
            # A plain list: no header, only paths.
            "plain.m3u": "a.wav\nb c.wav\nПесня.wav\nsub/d.wav\ne&f.wav\n",
            # PLS version 2 with -1 lengths and an address.
            "v2.pls": "[playlist]\r\nNumberOfEntries=5\r\nFile1=a.wav\r\nTitle1=A\r\nLength1=-1\r\n"
                      "File2=" + full[1] + "\r\nTitle2=B\r\nLength2=12\r\nFile3=" + url + "\r\n"
                      "File4=sub/d.wav\r\nFile5=e&f.wav\r\nLength5=-1\r\nVersion=2\r\n",
        }
        expected = [os.fsencode(p) for p in full]
        for name, text in cases.items():
            listfile = os.path.join(root, name)
            with open(listfile, "wb") as f:
                f.write(text.encode("utf-8"))
            played = mpv_opened(listfile)
            check(played == expected, f"mpv played {played} from {name}")
            ours = our_paths(listfile, "utf-8")
            check(ours == played, f"{name}: we read {ours}, mpv played {played}")
            print(f"{name}: mpv played {len(played)} files, we read the same {len(ours)}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


HOSTILE = [
    "R&B <live>",
    "</font></small><script>alert(1)</script>",
    "a \"quoted\" 'single'",
    "&amp; literally &lt;",
    "ctl\x01char\x1f",
    "tab\there",
    "<!-- not a comment -->",
    "]]> <![CDATA[ x",
    "Песня",
]


class Collector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(("start", tag, tuple(sorted(attrs))))

    def handle_endtag(self, tag):
        self.tags.append(("end", tag))

    def handle_data(self, data):
        self.text.append(data)

    def handle_comment(self, data):
        self.tags.append(("comment", data))


def parse_html(path):
    parser = Collector()
    with open(path, "rb") as f:
        parser.feed(f.read().decode("utf-8"))
    parser.close()
    return parser


def shown(title, codepage=None):
    """The text a title shows: control characters other than tab as U+FFFD."""
    if codepage:
        title = title.encode(codepage, errors="replace").decode(codepage)
    return "".join("\ufffd" if ord(c) < 0x20 and c != "\t" else c for c in title)


def markup():
    root = tempfile.mkdtemp(prefix="velmor markup & <x> ")
    try:
        page = os.path.join(root, "view.html")
        benign = os.path.join(root, "benign.html")
        rows = [f"{t}\t{60 + i}" for i, t in enumerate(HOSTILE)]
        tool("html", page, stdin="\n".join(rows) + "\n")
        tool("html", benign, stdin="\n".join(f"title {i}\t{60 + i}" for i in range(len(HOSTILE))) + "\n")
        hostile, plain = parse_html(page), parse_html(benign)
        # No title adds, removes or changes a tag (the save link names the page's own path).
        strip = lambda tags: [t for t in tags if not (t[0] == "start" and t[1] == "a")]
        check(strip(hostile.tags) == strip(plain.tags), "the HTML view's markup depends on the titles")
        links = [dict(t[2]).get("href") for t in hostile.tags if t[0] == "start" and t[1] == "a"]
        check(links == ["file://" + page.replace("%", "%25")], f"the save link is {links}")
        text = "".join(hostile.text)
        for i, title in enumerate(HOSTILE):
            line = f"{i + 1}. {shown(title)} ({(60 + i) // 60}:{(60 + i) % 60:02d})"
            check(line in text, f"the HTML view does not show {line!r}")

        xml_file = os.path.join(root, "bookmarks.xml")
        tool("bookmarks-xml", xml_file,
             stdin="\n".join(f"C:\\Music\\{i} {t.replace(chr(9), ' ')}.mp3\t{t}"
                             for i, t in enumerate(HOSTILE)) + "\n")
        tree = ET.parse(xml_file)
        marks = tree.getroot()
        check(marks.tag == "bookmarks", f"the export's root is {marks.tag}")
        got = [(b.get("file"), b.get("title")) for b in marks]
        want = [(shown(f"C:\\Music\\{i} {t.replace(chr(9), ' ')}.mp3", "cp1251"), shown(t, "cp1251"))
                for i, t in enumerate(HOSTILE)]
        check(got == want, f"the bookmark export reads back as {got}, not {want}")
        check(all(b.tag == "bookmark" and not list(b) for b in marks), "unexpected elements")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    if WHAT in ("mpv", "vlc") and shutil.which(WHAT) is None:
        raise SystemExit(f"{WHAT} is not installed: run tools/setup")
    if WHAT == "mpv":
        writer_direction("mpv", None)
        reader_direction()
    elif WHAT == "vlc":
        home = tempfile.mkdtemp(prefix="velmor vlc home ")
        os.chmod(home, 0o777)
        try:
            writer_direction("vlc", home)
        finally:
            shutil.rmtree(home, ignore_errors=True)
    elif WHAT == "markup":
        markup()
    else:
        raise SystemExit(__doc__)
    print(f"{WHAT}: {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
