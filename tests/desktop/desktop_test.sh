#!/usr/bin/env bash
# The program on a real X desktop as a user meets it: Xvfb, with the Openbox
# window manager ("wm") or without one ("bare"), the SDL host, key presses from
# xdotool and screenshots from xwd, each checked for what the screen must show:
# the scene; the scene turned after Left held a second; the settings dialog on
# F2 and the scene again after Esc; the screen covered after Alt+Enter; the
# focus taken away and given back while fullscreen, a tap of Left then turning
# the scene only a little (no frame gets the time away); the window back after
# Alt+Enter with the scene drawn and no menu active; the program ended with 0
# after Esc. Every wait polls for the picture or window it needs.
#   desktop_test.sh UMBRA_DIR XWD_PROBE wm|bare
set -u
umbra_dir=$1 probe=$2 mode=$3
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool xwd; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
[ "$mode" = wm ] && ! command -v openbox >/dev/null 2>&1 && skip "openbox is not installed"
[ -x "$umbra_dir/umbra" ] || skip "umbra is not built"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($mode): $*"; tail -5 "$work/umbra.log"; kill -0 $umbra 2>/dev/null || echo "(the program had ended)"
    for f in "$work"/*.xwd; do [ -e "$f" ] && cp "$f" "${TMPDIR:-/tmp}/umbra_desktop_${mode}_$(basename "$f")"; done
    echo "screenshots kept in ${TMPDIR:-/tmp}/umbra_desktop_${mode}_*.xwd"
    exit 1
}
# Runs a condition until it holds, at most $1 seconds.
poll() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    while ! "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

# A display of our own: the first free number from a random start, so that
# tests running side by side do not meet.
start=$((100 + RANDOM % 400))
for n in $(seq "$start" $((start + 50))); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    if poll 10 test -e "/tmp/.X11-unix/X$n" && kill -0 $xvfb 2>/dev/null; then
        pids+=($xvfb)
        break
    fi
    kill $xvfb 2>/dev/null
    xvfb=""
done
[ -n "${xvfb:-}" ] || fail "no X server could be started"
export DISPLAY=":$n"
root=$(xdotool search --maxdepth 0 --name '' | head -1)
if [ "$mode" = wm ]; then
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    # Openbox names a check window once it manages the screen.
    poll 10 sh -c "xdotool search --maxdepth 1 --name '^Openbox$' >/dev/null 2>&1 || \
        xdotool search --class openbox >/dev/null 2>&1" || true
fi

cd "$umbra_dir" || fail "no folder $umbra_dir"
# The desktop libraries under SDL keep a D-Bus connection to the end; that one
# allocation of theirs is no leak of ours in the sanitizer build.
echo "leak:libdbus-1.so" >"$work/lsan"
env -u UMBRA_HOST -u UMBRA_SCRIPT -u UMBRA_DISPLAY LSAN_OPTIONS="suppressions=$work/lsan" ./umbra >"$work/umbra.log" 2>&1 &
umbra=$!
pids+=($umbra)
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^main$' 2>/dev/null | head -1)
[ -n "$win" ] || fail "the window never came up: $(cat "$work/umbra.log")"

shot() { xwd -root -silent >"$work/$1.xwd"; }
place() { eval "$(xdotool getwindowgeometry --shell "$win")"; }  # X Y WIDTH HEIGHT
# The scene (its red and green walls, one of them at least, however turned)
# shows in the given rectangle of the shot.
colours() { "$probe" "$work/$1.xwd" colours "$2" "$3" "$4" "$5"; }
scene_in() {
    read -r red green black < <(colours "$@") || return 1
    awk -v r="$red" -v g="$green" 'BEGIN { exit !(r + g > 0.05) }'
}
scene_in_window() { shot "$1" && place && scene_in "$1" "$X" "$Y" "$WIDTH" "$HEIGHT"; }
covered() {
    shot "$1" && read -r red green black < <(colours "$1" 0 0 0 0) &&
        awk -v r="$red" -v g="$green" -v b="$black" 'BEGIN { exit !(r + g > 0.1 && b < 0.02) }'
}
changed() { "$probe" "$work/$1.xwd" changed "$work/$2.xwd" "$3" "$4" "$5" "$6"; }
more_than() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > t) }'; }

poll 20 scene_in_window start || fail "the scene was never drawn in the window"

xdotool keydown Left
sleep 1
xdotool keyup Left
turned() { shot turned && place && more_than "$(changed start turned "$X" "$Y" "$WIDTH" "$HEIGHT")" 0.15; }
poll 10 turned || fail "Left held for a second did not turn the scene"

xdotool key F2
dialog() { xdotool search --onlyvisible --name '^Direct3D Settings$' 2>/dev/null | head -1; }
poll 10 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Direct3D Settings$' 2>/dev/null)\" ]" ||
    fail "F2 showed no settings dialog"
box=$(dialog)
eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/D/')"
dialog_shown() { shot dialog && read -r red green black < <(colours dialog "$DX" "$DY" "$DWIDTH" "$DHEIGHT") &&
    awk -v r="$red" -v b="$black" 'BEGIN { exit !(r < 0.01 && b < 0.5) }'; }
poll 10 dialog_shown || fail "the settings dialog was not drawn"
xdotool key Escape
gone() { [ -z "$(dialog)" ] && scene_in_window after_dialog; }
poll 10 gone || fail "Esc did not close the dialog and bring the scene back"

xdotool key alt+Return
poll 10 covered fullscreen || fail "Alt+Enter did not cover the screen with the scene"

# Away and back while fullscreen: the window is minimised meanwhile, and a tap
# of Left afterwards turns the scene by a frame, not by the time away.
xdotool windowfocus "$root" 2>/dev/null
sleep 2
xdotool windowactivate "$win" 2>/dev/null || xdotool windowfocus "$win"
poll 10 covered back || fail "the focus given back did not bring the fullscreen scene back"
xdotool key Left
sleep 0.3
shot tapped
share=$(changed back tapped 0 0 0 0)
more_than 0.3 "$share" || fail "a tap of Left after the time away turned the scene by $share of the screen"

xdotool key alt+Return
windowed() { place && [ "$WIDTH" -lt 1280 ] && scene_in_window windowed; }
poll 10 windowed || fail "the second Alt+Enter did not bring the window back with the scene"
sleep 0.3
shot menu
place
# No menu active: the bar under "File" looks like the rest of the bar.
file=$("$probe" "$work/menu.xwd" pixel $((X + 6)) $((Y + 10)))
bar=$("$probe" "$work/menu.xwd" pixel $((X + WIDTH - 10)) $((Y + 10)))
[ "$file" = "$bar" ] || fail "a menu is active after the way back (File $file, bar $bar)"

xdotool key Escape
for _ in $(seq 100); do kill -0 $umbra 2>/dev/null || break; sleep 0.1; done
kill -0 $umbra 2>/dev/null && fail "Esc did not end the program"
wait $umbra
rc=$?
[ $rc -eq 0 ] || fail "the program ended with $rc: $(cat "$work/umbra.log")"
echo "PASS ($mode)"
