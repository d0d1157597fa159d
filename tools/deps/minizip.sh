# Sourced by tools/setup: minizip's unzip interface (zip skin and language packages),
# static, against mingw's zlib.
MINIZIP_VERSION=1.1-8+deb12u1
build_minizip() {
    local stamp=$PREFIX/.minizip-$MINIZIP_VERSION
    [[ -f $stamp ]] && return
    local src
    src=$(fetch_source minizip "$MINIZIP_VERSION" \
        "1a518d106083cac24385382a34e0452b5a659919206a147a6f66d85d60adf135 minizip_1.1-8+deb12u1.dsc" \
        "7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1 minizip_1.1.orig.tar.xz" \
        "1a6f0cec9d51b9485d7a2f6c6fcf8240ab716854fe4640790838451f9f4b90fa minizip_1.1-8+deb12u1.debian.tar.xz")
    log "building minizip $MINIZIP_VERSION for $TRIPLE"
    local obj=$DEPS/obj/minizip
    rm -rf "$obj"
    mkdir -p "$obj" "$PREFIX/lib" "$PREFIX/include/minizip"
    local f
    for f in unzip ioapi iowin32; do
        $TRIPLE-gcc-posix -O2 -msse2 -mfpmath=sse -DNOCRYPT -DNOUNCRYPT -I"$src" \
            -c "$src/$f.c" -o "$obj/$f.o"
    done
    rm -f "$PREFIX/lib/libminizip.a"
    $TRIPLE-ar rcs "$PREFIX/lib/libminizip.a" "$obj"/*.o
    cp "$src"/{unzip.h,ioapi.h,iowin32.h} "$PREFIX/include/minizip/"
    touch "$stamp"
}

build_minizip
