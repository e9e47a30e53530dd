#!/usr/bin/env bash
# Side-by-side frame rates of one shadow-volume frame on Umbra's device and on the
# renderers a Linux user would otherwise have: Mesa's llvmpipe through OpenGL, and
# (when mingw-w64 and Wine are there) the same Direct3D 9 program under Wine; or,
# with --frame lit, of a textured frame lit per pixel (the lit scene of the tests,
# its pixel shader compiled from HLSL, against a fragment shader on llvmpipe). The
# runs of a cell take turns on the same cores (taskset), so that a busy spell of
# the shared machine falls on all of them; each turn gives a ratio, and the table
# shows the medians. Only the ratios mean anything: the frame rates move with the
# machine's load.
#
#   bench/peers.sh [--reps N] [--seconds S] [--no-wine] [--frame shadow|lit|lit20] [CELL...]
#
# CELL is CORES:WxH for the HAL device, CORES:WxH:ref for the reference device, or
# CORES:WxH:msaa4 for the shadow-volume frame with four samples a pixel on HAL
# against llvmpipe's renderbuffers of four samples, each frame resolved (no Wine
# column; built from copies of the peers that bench/multisample_peers.sh makes),
# CORES a number or "all" (1:500x375, all:1920x1080, 1:500x375:ref). Without
# cells: 1, 2 and all cores at 500x375 and 1920x1080 on HAL, and one core on REF at
# both sizes. Each run warms up for a second and then measures for S seconds
# (default 0.5); a cell takes N turns (default 3): about 10 s, or 25 s with Wine,
# whose runs start slowly. Without --reps a cell of one core at a frame of at
# most 500x375 takes three times the turns: its runs are the shortest, so a
# slow spell of the machine (some seconds long, on whichever program runs
# then) moves a turn's ratio most there, either way. --no-wine leaves Wine out. --frame lit draws the lit
# frame with vs_3_0 and ps_3_0, lit20 with vs_2_0 and ps_2_0 (no Wine column:
# its program needs the utility library).
# The programs come from the build folder (UMBRA_BUILD_DIR, default build/),
# target "peers"; bench/run.sh builds them.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${UMBRA_BUILD_DIR:-$here/build}
peers=$build/bench/peers
reps=3
reps_given=""
seconds=0.5
cells=()
no_wine=""
frame=shadow

usage() {
    sed -n '2,/^set -uo/{/^set/d;s/^# \{0,1\}//;p}' "$0" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    --reps) reps=${2:-} reps_given=1; shift 2 || usage ;;
    --seconds) seconds=${2:-}; shift 2 || usage ;;
    --no-wine) no_wine=1; shift ;;
    --frame) frame=${2:-}; shift 2 || usage ;;
    -h | --help) usage ;;
    -*) echo "peers: unknown option $1" >&2; usage ;;
    *) cells+=("$1"); shift ;;
    esac
done
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "peers: --reps wants a positive whole number, not '$reps'" >&2; exit 2; }
[[ $frame =~ ^(shadow|lit|lit20)$ ]] || { echo "peers: --frame is shadow, lit or lit20, not '$frame'" >&2; exit 2; }
[[ $seconds =~ ^[0-9]*\.?[0-9]+$ ]] || { echo "peers: --seconds wants a number, not '$seconds'" >&2; exit 2; }
[ ${#cells[@]} -gt 0 ] || cells=(1:500x375 1:1920x1080 2:500x375 2:1920x1080 all:500x375 all:1920x1080
    1:500x375:ref 1:1920x1080:ref)

# The cores this script may use (a container may allow only some), in order; a
# cell of k cores runs on the first k of them.
cpus=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
for r in "${ranges[@]}"; do
    for ((c = ${r%-*}; c <= ${r#*-}; c++)); do cpus+=("$c"); done
done
all=${#cpus[@]}
first_cpus() { local IFS=,; echo "${cpus[*]:0:$1}"; }
for cell in "${cells[@]}"; do
    [[ $cell =~ ^([1-9][0-9]*|all):([1-9][0-9]*)x([1-9][0-9]*)(:ref|:msaa4)?$ ]] ||
        { echo "peers: a cell is CORES:WxH, CORES:WxH:ref or CORES:WxH:msaa4 (CORES a number or all), not '$cell'" >&2
          exit 2; }
    [ "${BASH_REMATCH[4]}" != :msaa4 ] || [ "$frame" = shadow ] ||
        { echo "peers: the :msaa4 cells are of the shadow-volume frame, not of --frame $frame" >&2; exit 2; }
    k=${BASH_REMATCH[1]}
    [ "$k" = all ] || [ "$k" -le "$all" ] || { echo "peers: $cell asks for $k cores; $all are free to use here" >&2; exit 2; }
done

umbra_hal=$peers/peer_d3d9 umbra_ref=$peers/peer_d3d9_ref gl=$peers/gl_shadow exe=$peers/d3d9_bench.exe
umbra_msaa4=$peers/peer_d3d9_msaa4 gl_msaa4=$peers/gl_shadow_msaa4
umbra_args=() ref_args=() title="Shadow-volume frame"
if [ "$frame" != shadow ]; then
    umbra_hal=$peers/peer_lit_d3d9 umbra_ref=$peers/peer_lit_d3d9 gl=$peers/peer_lit_gl no_wine=1 ref_args=(-ref)
    profile=$([ "$frame" = lit ] && echo 3_0 || echo 2_0)
    umbra_args=(-vs "vs_$profile" -ps "ps_$profile")
    title="Per-pixel-lit textured frame (vs_$profile, ps_$profile against a fragment shader)"
fi
# Without the peers there is nothing to compare with: say what is missing and skip.
needed=("$umbra_hal" "$umbra_ref")
[[ " ${cells[*]} " != *:msaa4\ * ]] || needed+=("$umbra_msaa4" "$gl_msaa4")
for p in "${needed[@]}"; do
    [ -x "$p" ] || {
        echo "peers: skipped: $p is not built (is ../shared/peers beside the checkout? bench/run.sh builds it)" >&2
        exit 0
    }
done
if [ ! -x "$gl" ]; then
    echo "peers: skipped: the OpenGL peer is not built; it needs the packages libegl-dev libopengl-dev libgl-dev" >&2
    echo "peers: libegl-mesa0 libgl1-mesa-dri libpng-dev, which scripts/setup.sh --peers installs (as root)" >&2
    exit 0
fi

# Wine draws through OpenGL into a window, so it gets a virtual X display and a
# prefix of its own in the build folder; both end with this script.
wine_ok=""
xvfb_pid=""
scratch=$(mktemp -d)
cleanup() {
    [ -n "$wine_ok" ] && wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
if [ -n "$no_wine" ]; then
    : # asked for
elif [ -f "$exe" ] && command -v wine >/dev/null && command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    if [ -s "$scratch/display" ]; then
        export DISPLAY=:$(cat "$scratch/display") WINEPREFIX=$peers/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "peers: preparing a Wine prefix in $WINEPREFIX (once)" >&2
            wineboot -i >/dev/null 2>&1
            wineserver -w
        fi
        wineserver -p30 2>/dev/null  # one server for all the runs
        wine_ok=1
    else
        echo "peers: Xvfb did not start; no Wine column" >&2
    fi
else
    echo "peers: no Wine column (it needs wine, Xvfb and mingw-w64's x86_64-w64-mingw32-g++)" >&2
fi

printf 'wait 100000000\n' >"$scratch/keep-open" # the headless host ends the program when its script ends

# One run: prints its frames per second, or nothing when it failed (its output is
# kept in $scratch/last for the message).
field() { tr '[:space:]' '\n' | sed -n "s/^$1=//p" | head -1; }
run_umbra() { # program cores cpus w h [arguments...]
    UMBRA_HOST=headless UMBRA_DISPLAY=2560x1600@60 UMBRA_SCRIPT=$scratch/keep-open UMBRA_THREADS=$2 \
        taskset -c "$3" "$1" -w "$4" -h "$5" -t "$seconds" "${@:6}" >"$scratch/last" 2>&1
    field fps <"$scratch/last"
}
run_gl() { # program cores cpus w h
    LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=$2 taskset -c "$3" "$1" -w "$4" -h "$5" -t "$seconds" >"$scratch/last" 2>&1
    field fps <"$scratch/last"
    field cpu_other <"$scratch/last" >"$scratch/load"
}
run_wine() { # cores cpus w h
    (cd "$peers" && LP_NUM_THREADS=$1 taskset -c "$2" wine ./d3d9_bench.exe -w "$3" -h "$4" -t "$seconds") >"$scratch/last" 2>&1
    field fps <"$scratch/last"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) print a / b }'; }
failed() {
    echo "peers: $1 failed on $2: $(tail -1 "$scratch/last")" >&2
    status=1
}
fmt() { [ -n "$1" ] && printf "$2" "$1" || printf '–'; }
# The median of the turns' ratios and, over several turns, their range: how far
# to trust it.
spread() {
    printf '%s\n' "$@" | grep . | sort -g | awk '{ v[NR] = $1 } END {
        if (!NR) { printf "–"; exit }
        printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        if (NR > 1) printf " (%.2f–%.2f)", v[1], v[NR] }'
}

small_reps=$([ -n "$reps_given" ] && echo "$reps" || echo $((3 * reps)))
echo "$title, runs in turns on the same cores; medians of $reps turns of ${seconds} s each$([ "$small_reps" = "$reps" ] && echo ,)"
[ "$small_reps" = "$reps" ] || echo "($small_reps turns for one core at up to 500×375, whose short runs a slow spell moves most),"
echo "the ratios with their range over the turns."
echo "llvmpipe: $("$gl" -w 8 -h 8 -t 0 -warm 0 2>&1 | sed -n 's/.*renderer="\([^"]*\)".*/\1/p'); cores to use: $all."
echo "Other load: the rest of the machine's busy cores during the llvmpipe runs."
echo
if [ -n "$wine_ok" ]; then
    echo "| cores | size | device | Umbra fps | llvmpipe fps | Wine fps | Umbra / llvmpipe | Umbra / Wine | other load |"
    echo "|---|---|---|---|---|---|---|---|---|"
else
    echo "| cores | size | device | Umbra fps | llvmpipe fps | Umbra / llvmpipe | other load |"
    echo "|---|---|---|---|---|---|---|"
fi
status=0
for cell in "${cells[@]}"; do
    IFS=: read -r c size dev <<<"$cell"
    k=$([ "$c" = all ] && echo "$all" || echo "$c")
    on=$(first_cpus "$k")
    w=${size%x*} h=${size#*x}
    gl_cell=$gl args=("${umbra_args[@]}")
    case "$dev" in
    ref) dev=REF umbra=$umbra_ref args+=("${ref_args[@]}") ;;
    msaa4) dev="HAL 4×" umbra=$umbra_msaa4 gl_cell=$gl_msaa4 ;;
    *) dev=HAL umbra=$umbra_hal ;;
    esac
    # Wine has no reference device; its column is for HAL only.
    with_wine=$([ -n "$wine_ok" ] && [ "$dev" = HAL ] && echo 1)
    U=() L=() X=() RL=() RX=() LOAD=()
    umbra_turn() {
        u=$(run_umbra "$umbra" "$k" "$on" "$w" "$h" "${args[@]}") || true
        [ -n "$u" ] || failed "Umbra ($dev)" "$cell"
    }
    gl_turn() {
        l=$(run_gl "$gl_cell" "$k" "$on" "$w" "$h") || true
        [ -n "$l" ] || failed llvmpipe "$cell"
        LOAD+=("$(cat "$scratch/load")")
    }
    turns=$([ "$k" -eq 1 ] && ((w * h <= 500 * 375)) && echo "$small_reps" || echo "$reps")
    for ((i = 0; i < turns; i++)); do
        # Every other turn llvmpipe goes first, so that neither always follows the other.
        if ((i % 2)); then gl_turn; umbra_turn; else umbra_turn; gl_turn; fi
        U+=("$u") L+=("$l") RL+=("$(ratio "$u" "$l")")
        if [ -n "$with_wine" ]; then
            x=$(run_wine "$k" "$on" "$w" "$h") || true
            [ -n "$x" ] || failed Wine "$cell"
            X+=("$x") RX+=("$(ratio "$u" "$x")")
        fi
    done
    m() { printf '%s\n' "$@" | grep . | median; }
    row="| $c | ${w}×${h} | $dev | $(fmt "$(m "${U[@]}")" %.1f) | $(fmt "$(m "${L[@]}")" %.1f)"
    if [ -n "$wine_ok" ]; then
        row+=" | $(fmt "$(m "${X[@]:-}")" %.1f) | $(spread "${RL[@]}") | $(spread "${RX[@]:-}")"
    else
        row+=" | $(spread "${RL[@]}")"
    fi
    echo "$row | $(fmt "$(m "${LOAD[@]}")" %.1f) |"
done
exit $status
