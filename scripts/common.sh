# Shared settings of the build scripts. Sourced, not run.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Everything fetched or generated outside the repository lives here.
CACHE=${TESSALY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaly}
BUILD=${TESSALY_BUILD:-$REPO/build}
THIRDPARTY=$CACHE/thirdparty
# The template Wine prefix (scripts/setup). Raise the number when its content changes: each
# version has a folder of its own, so checkouts of another version on the same machine keep theirs.
WINE_TEMPLATE_VERSION=3
WINE_TEMPLATE=$CACHE/wine-template-$WINE_TEMPLATE_VERSION
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

# configure_build <x86_64|i686>
configure_build() {
    local arch=$1 dir=$BUILD/$1
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$REPO" -B "$dir" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-$arch.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTESSALY_THIRDPARTY="$THIRDPARTY" \
            -DTESSALY_CCACHE_DIR="${TESSALY_CCACHE_DIR:-$CACHE/ccache}" >&2 || return 1
    fi
}

# The Japanese locale the product's users have, kept privately (no change under /usr or /etc).
locale_env() {
    unset LC_ALL
    export LOCPATH=$CACHE/locale LANG=ja_JP.UTF-8
}

# Wine maps the Unix root to drive Z:.
winepath_of() { printf 'Z:%s' "$(echo "$1" | tr / '\\')"; }
