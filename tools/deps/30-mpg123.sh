# Sourced by tools/setup: libmpg123 (the MPEG audio decoder behind in_mpeg.dll), static, built
# from Debian's source package; only the library, none of the programs or output modules.
MPG123_VERSION=1.31.2-1+deb12u1
build_mpg123() {
    local stamp=$PREFIX/.mpg123-$MPG123_VERSION
    [[ -f $stamp ]] && return
    local src
    # The upstream signature (.orig.tar.bz2.asc) is not served by every mirror; the pinned
    # checksums below are what we trust.
    src=$(fetch_source mpg123 "$MPG123_VERSION" \
        "a67b2daf33ecf2d2a720e0cd721ac44828f1edee644abac34d8022819abbbb1a mpg123_1.31.2-1+deb12u1.dsc" \
        "b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de mpg123_1.31.2.orig.tar.bz2" \
        "9fc7eeeb4be67525fb7901022955b646832f095499612672ad7c24a1b3303599 mpg123_1.31.2-1+deb12u1.debian.tar.xz")
    log "building libmpg123 $MPG123_VERSION for $TRIPLE"
    local obj=$DEPS/obj/mpg123
    rm -rf "$obj"
    mkdir -p "$obj"
    # Out-of-tree build so the cached source stays pristine; no libtool archive or pkg-config
    # file is needed by our CMake, but installing them is harmless.
    (cd "$obj" && "$src/configure" --host="$TRIPLE" CC="$TRIPLE-gcc-posix" \
        CFLAGS="-O2 -msse2 -mfpmath=sse" --prefix="$PREFIX" --disable-shared --enable-static \
        --with-cpu=sse --disable-modules --disable-network >&2 &&
        make -j"$(nproc)" >&2 && make install >&2)
    grep -q 'MPG123_API_VERSION' "$PREFIX/include/mpg123.h" || {
        log "libmpg123 install incomplete"
        exit 1
    }
    touch "$stamp"
}

build_mpg123
