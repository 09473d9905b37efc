# A private Wine environment for one run: its own Xvfb (unless a display is given), a copy of the
# template prefix, one persistent wineserver and the desktop holder, under the Japanese locale.
# Sourced; call wine_env_start, then wine_env_stop (also from a trap). It stops only what it started.

WINE_RUN_DIR=
WINE_XVFB_PID=

wine_env_start() {
    local use_display=${1:-}
    WINE_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-run.XXXXXX")
    local tpl=$WINE_TEMPLATE pfx=$WINE_RUN_DIR/prefix
    [ -f "$tpl/.complete" ] || die "no template Wine prefix: run scripts/setup"

    # Copy all but system32, which is hard-linked (large and never written by tests), while no
    # set-up is rewriting the template.
    mkdir -p "$pfx"
    (
        flock -s 9
        tar -C "$tpl" --exclude=./drive_c/windows/system32 --exclude=./wineserver --exclude=./.complete \
            -cf - . | tar -C "$pfx" -xf -
        cp -al "$tpl/drive_c/windows/system32" "$pfx/drive_c/windows/system32"
    ) 9>"$CACHE/.lock"

    if [ -z "$use_display" ]; then
        : > "$WINE_RUN_DIR/display"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WINE_RUN_DIR/display" \
            </dev/null >/dev/null 2>&1 &
        WINE_XVFB_PID=$!
        local i
        for i in $(seq 100); do
            [ -s "$WINE_RUN_DIR/display" ] && break
            kill -0 "$WINE_XVFB_PID" 2>/dev/null || die "Xvfb did not start"
            sleep 0.1
        done
        [ -s "$WINE_RUN_DIR/display" ] || die "Xvfb gave no display"
        export DISPLAY=:$(head -n 1 "$WINE_RUN_DIR/display")
    fi

    locale_env
    # Tests run with a home folder of their own: whatever a test moves to the recycle bin (Wine's
    # trash is the XDG one under the home folder) or writes through a Unix path stays in the run.
    mkdir -p "$WINE_RUN_DIR/home"
    export HOME=$WINE_RUN_DIR/home XDG_DATA_HOME=$WINE_RUN_DIR/home/.local/share
    export XDG_CACHE_HOME=$WINE_RUN_DIR/home/.cache XDG_CONFIG_HOME=$WINE_RUN_DIR/home/.config
    export WINEPREFIX=$pfx WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    # The first Wine process of a prefix starts its system processes (services, the desktop); one
    # started beside another at that moment can wait tens of seconds for them, which ran a test
    # program's listing past ctest's discovery time-out. One short process first, waited for.
    "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
    local holder=$BUILD/x86_64/bin/desktopholder.exe
    if [ -f "$holder" ]; then
        "$WINE" "$holder" </dev/null >/dev/null 2>&1 &
    fi
}

# wine_env_set_dpi <dots per inch>: the screen resolution the prefix's programs see, as a user sets
# it in the display settings (96 is Windows' normal size, 120 its "large size"). Call it after
# wine_env_start, before the program that should see it starts.
wine_env_set_dpi() {
    local dpi=$1 key
    [ "$dpi" = 96 ] && return 0
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        "$WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 ||
            die "the screen resolution was not set"
    done
}

wine_env_stop() {
    if [ -n "$WINE_RUN_DIR" ]; then
        WINEPREFIX=$WINE_RUN_DIR/prefix "$WINESERVER" -k >/dev/null 2>&1 || true
        WINEPREFIX=$WINE_RUN_DIR/prefix "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    if [ -n "$WINE_XVFB_PID" ]; then
        kill "$WINE_XVFB_PID" 2>/dev/null || true
        wait "$WINE_XVFB_PID" 2>/dev/null || true
        WINE_XVFB_PID=
    fi
    if [ -n "$WINE_RUN_DIR" ]; then
        rm -rf "$WINE_RUN_DIR"
        WINE_RUN_DIR=
    fi
}
