# The tour's output folder. Sourced by scripts/tour; call tour_folder_claim before the tour and
# tour_folder_record after it (also from a trap).
#
# The folder comes from the command line, so it may be any folder of the user's. The tour keeps in
# it the list of the names it wrote there; a later tour deletes only those names. A folder holding
# anything else, or anything at all without a list, is refused before anything is deleted: a name
# that merely looks like a tour's picture ("01-beach.png") is the user's.

TOUR_FOLDER_LIST=tour-files.txt

# tour_folder_claim DIR: creates DIR or empties it of a previous tour's files. Refuses (message on
# stderr, status 1, nothing deleted) a folder holding a name the list does not give, or anything
# but a plain file.
tour_folder_claim() {
    local dir=$1 entry name
    mkdir -p "$dir" || return 1
    local -a entries=() written=()
    shopt -s nullglob dotglob
    entries=("$dir"/*)
    shopt -u nullglob dotglob
    [ ${#entries[@]} -eq 0 ] && return 0
    local list=$dir/$TOUR_FOLDER_LIST
    if [ ! -f "$list" ] || [ -L "$list" ]; then
        printf '%s\n' "$dir holds ${entries[0]##*/} and no list of what a tour wrote ($TOUR_FOLDER_LIST): give a new or empty folder, or a previous tour's" >&2
        return 1
    fi
    mapfile -t written <"$list"
    for entry in "${entries[@]}"; do
        name=${entry##*/}
        [ "$name" = "$TOUR_FOLDER_LIST" ] || [ "$name" = "$TOUR_FOLDER_LIST.new" ] && continue
        if [ -L "$entry" ] || [ ! -f "$entry" ] || ! tour_folder_listed "$name" "${written[@]}"; then
            printf '%s\n' "$dir holds $name, which no tour wrote: give a new or empty folder, or a previous tour's" >&2
            return 1
        fi
    done
    for entry in "${entries[@]}"; do
        rm -f -- "$entry" || return 1
    done
}

# tour_folder_listed NAME LISTED...: NAME is one of the listed names.
tour_folder_listed() {
    local name=$1 listed
    shift
    for listed in "$@"; do
        [ "$listed" = "$name" ] && return 0
    done
    return 1
}

# tour_folder_record DIR: lists every name now in DIR as the tour's. Only after tour_folder_claim
# has left DIR empty, so everything there is what this tour wrote.
tour_folder_record() {
    local dir=$1 entry
    [ -d "$dir" ] || return 0
    shopt -s nullglob dotglob
    {
        for entry in "$dir"/*; do
            case ${entry##*/} in
                "$TOUR_FOLDER_LIST" | "$TOUR_FOLDER_LIST.new") ;;
                *) printf '%s\n' "${entry##*/}" ;;
            esac
        done
    } >"$dir/$TOUR_FOLDER_LIST.new"
    shopt -u nullglob dotglob
    mv -f "$dir/$TOUR_FOLDER_LIST.new" "$dir/$TOUR_FOLDER_LIST"
}
