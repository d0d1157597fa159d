# Sourced by tools/setup: libbs2b (headphone crossfeed, for dsp_crossfeed.dll), static. The
# library is one C file; its build system insists on libsndfile for its command-line tools,
# which we do not ship, so the file is compiled directly.
BS2B_VERSION=3.1.0+dfsg-7
BS2B_DSC_SHA256=08c47d87ad353c8141e1f0f4e2a537465c891464463efeb0c0d2ce83b05cbb00
BS2B_ORIG_SHA256=c23faf614f787342c1a1a40f83064f2e5a49391733c029dc31d09fba759cee0a
BS2B_DEBIAN_SHA256=8addbac99da9345dcbf8421922bf737207f54fc7b5e4d13b99e3518dbf79dd7a
build_bs2b() {
    local stamp=$PREFIX/.bs2b-$BS2B_VERSION
    [[ -f $stamp ]] && return
    local dir=$DEPS/src/libbs2b-$BS2B_VERSION
    if [[ ! -f $dir/.unpacked ]]; then
        private_apt
        local dl=$DEPS/src/download-libbs2b-$BS2B_VERSION
        rm -rf "$dl" "$dir"
        mkdir -p "$dl"
        # The mirror may lack the small Debian packaging tarball; the pinned original source
        # (whose checksum the signed .dsc also carries) is all the build uses.
        (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only "libbs2b=$BS2B_VERSION" >&2) ||
            log "libbs2b: the Debian packaging tarball is not on the mirror; building the original source"
        (cd "$dl" && sha256sum --check --quiet - <<SUMS) || { log "checksum mismatch for libbs2b"; exit 1; }
$BS2B_DSC_SHA256  libbs2b_$BS2B_VERSION.dsc
$BS2B_ORIG_SHA256  libbs2b_3.1.0+dfsg.orig.tar.gz
SUMS
        grep -q "$BS2B_ORIG_SHA256 " "$dl/libbs2b_$BS2B_VERSION.dsc" ||
            { log "libbs2b: the .dsc does not name the pinned original source"; exit 1; }
        local debian=$dl/libbs2b_$BS2B_VERSION.debian.tar.xz
        if [[ -f $debian ]] && echo "$BS2B_DEBIAN_SHA256  $debian" | sha256sum --check --quiet -; then
            (cd "$dl" && dpkg-source --no-check -x ./*.dsc "$dir" >&2)
        else
            mkdir -p "$dir"
            tar -xzf "$dl/libbs2b_3.1.0+dfsg.orig.tar.gz" -C "$dir" --strip-components=1
        fi
        touch "$dir/.unpacked"
    fi
    log "building libbs2b $BS2B_VERSION for $TRIPLE"
    local obj=$DEPS/obj/bs2b
    rm -rf "$obj"
    mkdir -p "$obj" "$PREFIX/include/bs2b" "$PREFIX/lib"
    $TRIPLE-gcc-posix -O2 -msse2 -mfpmath=sse -c "$dir/src/bs2b.c" -o "$obj/bs2b.o" >&2
    $TRIPLE-ar rcs "$PREFIX/lib/libbs2b.a" "$obj/bs2b.o"
    install -m 644 "$dir"/src/{bs2b.h,bs2btypes.h,bs2bversion.h} "$PREFIX/include/bs2b/"
    touch "$stamp"
}

build_bs2b
