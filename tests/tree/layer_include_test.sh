#!/usr/bin/env bash
# A layer's sources see only the headers of the layers it lists: a probe linked like the media
# layer builds with media and base includes, and fails on a playlist include.
# Usage: layer_include_test.sh <build dir>
set -uo pipefail
build=$1

if ! out=$(cmake --build "$build" --target velmor_probe_media_uses_base 2>&1); then
    echo "the allowed includes do not build:"
    echo "$out"
    exit 1
fi
if out=$(cmake --build "$build" --target velmor_probe_media_uses_playlist 2>&1); then
    echo "media reached the playlist layer's header and built"
    exit 1
fi
if ! grep -q "playlist/Playlist.h.*\(file not found\|No such file\)" <<<"$out"; then
    echo "the probe failed for another reason:"
    echo "$out"
    exit 1
fi
echo "media sees base, and not the playlist layer"
