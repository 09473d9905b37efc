# The demo installation: what the machine of a user who has logged in holds, in the running Wine
# prefix, in step with the engine stand-in's default scenario (outside/velta/scenarios/default.json):
# the settings the log-in writes and the sync folder with the files its history names.
# Sourced after wineenv.sh; call demo_install once wine_env_start has run.

DEMO_USER=demo@example.com
DEMO_USER_ID=10001
DEMO_ROOT='C:\\Tessaly'  # as a .reg file writes it

demo_install() {
    local root=$WINEPREFIX/drive_c/Tessaly
    mkdir -p "$root/Documents" "$root/Photos/2026"
    # The engine's cache, outside the sync folder as the engine keeps it, past the 500 MB at which
    # the program suggests clearing it (sparse files: nothing is written).
    local cache=$WINEPREFIX/drive_c/ProgramData/Tessaly/Cache
    mkdir -p "$cache"
    truncate -s 419430400 "$cache/0001.blk"
    truncate -s 209715200 "$cache/0002.blk"
    truncate -s 1048576 "$cache/0003.blk"
    # The files the engine's history and first synchronisation name, at their sizes.
    printf '議事録\r\n- 来週の打ち合わせは火曜日\r\n' > "$root/notes.txt"
    truncate -s 1048576 "$root/notes.txt"
    truncate -s 4194304 "$root/report.docx"
    truncate -s 2097152 "$root/photo.jpg"
    printf '見積もり,金額\r\nA,1200\r\n' > "$root/Documents/見積もり.csv"
    truncate -s 65536 "$root/Documents/企画書.docx"
    truncate -s 524288 "$root/Photos/2026/海.jpg"

    # One import: every start of reg.exe costs about a second.
    local reg=$WINE_RUN_DIR/demo.reg
    cat > "$reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Velta]
"UserName"="$DEMO_USER"
"UserId"="$DEMO_USER_ID"
"SyncRoot"="$DEMO_ROOT"
"BindEmail"="$DEMO_USER"
"HistoryBindPath"="$DEMO_USER_ID|$DEMO_ROOT|f"
"DiskType"=dword:00000000
"EnableSyncFinishBallon"=dword:00000001
EOF
    "$WINE" reg import "$(winepath_of "$reg")" >/dev/null 2>&1 || die "the demo settings were not written"
}

# The stand-in of the WebBrowser control (outside/webbrowser) for the embedded pages: Wine has no
# HTML engine. Registered for the browser's class id in the prefix's machine-wide classes: Wine's
# class lookup does not see the per-user ones. It serves the service's pages of the demo from
# outside/webbrowser/site (VELTA_WEBSITE, read in the program's process); the pages an
# installation holds beside the program (the check-in page) are laid into the bin folder, which
# the program records as its install folder.
register_browser_standin() {
    local bin=$1 key='HKLM\Software\Classes\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}\InprocServer32'
    "$WINE" reg add "$key" /ve /d "$(winepath_of "$bin/webbrowserstandin.dll")" /f >/dev/null 2>&1 || true
    "$WINE" reg add "$key" /v ThreadingModel /d Apartment /f >/dev/null 2>&1 || true
    VELTA_WEBSITE=$(winepath_of "$REPO/outside/webbrowser/site")
    export VELTA_WEBSITE
    mkdir -p "$bin/res"
    cp -R "$REPO/outside/webbrowser/installed/res/." "$bin/res/"
}
