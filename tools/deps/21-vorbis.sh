# Sourced by tools/setup: libvorbis and libvorbisfile, static, against the libogg built before,
# with our patch for a leak on vorbisfile's error paths (libvorbisfile-bisect-leak.patch).
VORBIS_VERSION=1.3.7-1
VORBIS_PATCHES=(libvorbisfile-bisect-leak.patch)
build_vorbis() {
    local stamp=$PREFIX/.vorbis-$VORBIS_VERSION-p${#VORBIS_PATCHES[@]}
    [[ -f $stamp ]] && return
    local src
    src=$(fetch_source libvorbis "$VORBIS_VERSION" \
        "b25d27beb9162607c95cf58aa2b764d110bd1a1568d3926a96c523320b49171f libvorbis_1.3.7-1.dsc" \
        "0e982409a9c3fc82ee06e08205b1355e5c6aa4c36bca58146ef399621b0ce5ab libvorbis_1.3.7.orig.tar.gz" \
        "c5c40944a3fc1cdd1ce019ef21f580ce5ed3b9f30e0cba7b3d859e8d9fea631f libvorbis_1.3.7-1.debian.tar.xz")
    log "building libvorbis $VORBIS_VERSION for $TRIPLE"
    # The Debian tree carries no generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >&2)
    # Patched in a copy: the unpacked tree stays as Debian ships it.
    local patched=$DEPS/obj/vorbis-src
    rm -rf "$patched"
    cp -a "$src" "$patched"
    local p
    for p in "${VORBIS_PATCHES[@]}"; do
        patch -d "$patched" -p1 --quiet <"$(dirname "${BASH_SOURCE[0]}")/$p" >&2
    done
    src=$patched
    local obj=$DEPS/obj/vorbis
    rm -rf "$obj"
    mkdir -p "$obj"
    (cd "$obj" && PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig "$src/configure" --host=$TRIPLE CC=$TRIPLE-gcc-posix \
        CFLAGS="-O2 -msse2 -mfpmath=sse" --prefix="$PREFIX" \
        --with-ogg="$PREFIX" --disable-docs --disable-examples --disable-oggtest \
        --disable-shared --enable-static >&2 &&
        make -j"$(nproc)" -C lib >&2 && make -C lib install >&2 && make -C include install >&2 &&
        make install-pkgconfigDATA >&2)
    touch "$stamp"
}

build_vorbis
