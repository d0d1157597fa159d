# Sourced by tools/setup: libogg (the Ogg container, for Vorbis and Ogg FLAC), static.
OGG_VERSION=1.3.5-3
build_ogg() {
    local stamp=$PREFIX/.ogg-$OGG_VERSION
    [[ -f $stamp ]] && return
    local src
    src=$(fetch_source libogg "$OGG_VERSION" \
        "dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0 libogg_1.3.5-3.dsc" \
        "c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705 libogg_1.3.5.orig.tar.xz" \
        "980cc7c95d72d2a9c56cf9d602b8296c6551528890f28fee6769b801ea0e54f3 libogg_1.3.5-3.debian.tar.xz")
    log "building libogg $OGG_VERSION for $TRIPLE"
    # The Debian tree carries no generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >&2)
    local obj=$DEPS/obj/ogg
    rm -rf "$obj"
    mkdir -p "$obj"
    (cd "$obj" && "$src/configure" --host=$TRIPLE CC=$TRIPLE-gcc-posix \
        CFLAGS="-O2 -msse2 -mfpmath=sse" --prefix="$PREFIX" \
        --disable-shared --enable-static >&2 &&
        make -j"$(nproc)" >&2 && make install >&2)
    touch "$stamp"
}

build_ogg
