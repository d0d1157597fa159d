# Sourced by tools/setup: libFLAC (decoder and metadata interfaces), static, with Ogg FLAC
# support from the libogg built before.
FLAC_VERSION=1.4.2+ds-2
build_flac() {
    local stamp=$PREFIX/.flac-$FLAC_VERSION
    [[ -f $stamp ]] && return
    local src
    src=$(fetch_source flac "$FLAC_VERSION" \
        "2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb flac_1.4.2+ds-2.dsc" \
        "47274ac8fcb1f0e6caa91d29f943925d7a40c0a3f6357c3275773bdb1ee46638 flac_1.4.2+ds.orig.tar.xz" \
        "8e3132e8e4a6e459c5a360c8a7e85c2aa6e2a0612687ef124ff65bcae82e90d8 flac_1.4.2+ds-2.debian.tar.xz")
    log "building libFLAC $FLAC_VERSION for $TRIPLE"
    # The Debian tree carries no generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >&2)
    local obj=$DEPS/obj/flac
    rm -rf "$obj"
    mkdir -p "$obj"
    # Only the C library: the programs, C++ binding and docs are not needed.
    (cd "$obj" && PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig "$src/configure" --host=$TRIPLE CC=$TRIPLE-gcc-posix \
        CXX=$TRIPLE-g++-posix CFLAGS="-O2 -msse2 -mfpmath=sse" --prefix="$PREFIX" \
        --with-ogg="$PREFIX" --disable-cpplibs --disable-programs --disable-examples \
        --disable-doxygen-docs --disable-xmms-plugin --disable-oggtest --disable-stack-smash-protection \
        --disable-shared --enable-static >&2 &&
        make -j"$(nproc)" -C src/libFLAC >&2 && make -C src/libFLAC install >&2 &&
        make -C include install >&2)
    touch "$stamp"
}

build_flac
