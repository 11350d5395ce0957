#!/usr/bin/env bash
# Extreme saved values under the sanitizers: for each of 2^31-1, -2^31 and 0, every saved key is set to it,
# then the game is played through (menu, level 1 driven, hit and finished, level 2 failed, home) and then by a
# seeded random tail of presses, contacts and drives. An overflow or a bad index stops the run (UBSan and
# ASan abort), and so does a trace that ends early.
# Usage: scripts/ci_extreme_values.sh [BINARY]   (default build/asan/busgame; BUSGAME_SEEDS and BUSGAME_VALUES
# choose other seeds and values)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/asan/busgame}"
seeds="${BUSGAME_SEEDS:-1 2 3}"
values="${BUSGAME_VALUES:-2147483647 -2147483648 0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

keys=(levelNumber CurrentPlayer LevelPlayed coin_collect Reward Sound btns tilt steering firstTime
      Player1 Player2 Player3 Player4 Player10)
ops=(GetCoins play SelectFirst selectTrain nextTrain previousTrain openModespanel SelectMode
     openModeWeatherPanel Selectweather openLevelPanel loadSelectedLevel StartEngine StartBus ChangeCamera
     OnPauseClick OnResumeClick OnRestartClick OnNextClick OnHomeClick selectTilt selectSteering selectBtns)
tags=(finishline GameOver Anim Animate Object_stop)

playthrough() {
    cat <<'PLAY'
wait 9
ad close
ad close
wait 1
press GetCoins
wait 0.5
press play
wait 0.2
press SelectFirst
frames 2
press selectTrain
wait 0.5
ad close
press openModespanel
frames 2
press SelectMode
frames 2
press openModeWeatherPanel
wait 0.5
ad close
press Selectweather
frames 2
press openLevelPanel
frames 2
press selectLevel 1
frames 2
press loadSelectedLevel
frames 5
ad close
wait 8
press StartEngine
frames 2
press StartBus
frames 2
drive 1 0
wait 3
contact GameOver
wait 2
drive 1 0.3
contact finishline
wait 6
ad close
press OnNextClick
wait 0.5
ad close
wait 8
press StartEngine
wait 1
contact GameOver
wait 5.2
contact GameOver
wait 5.2
contact GameOver
wait 3.4
ad close
press OnHomeClick
wait 8
ad close
store
PLAY
}

runs=0
for value in $values; do
    for seed in $seeds; do
        script="$work/extreme-$value-$seed.txt"
        {
            for key in "${keys[@]}"; do echo "set $key $value"; done
            playthrough
            RANDOM=$seed
            for _ in $(seq 400); do
                case $((RANDOM % 6)) in
                    0|1) echo "press ${ops[RANDOM % ${#ops[@]}]}" ;;
                    2) echo "contact ${tags[RANDOM % ${#tags[@]}]}" ;;
                    3) echo "drive $((RANDOM % 3 - 1)) $((RANDOM % 3 - 1))" ;;
                    4) echo "ad close" ;;
                    5) echo "wait 0.$((RANDOM % 10))" ;;
                esac
            done
            echo "state"
        } >"$script"
        out="$work/out.jsonl"
        if ! "$bin" script "$script" >"$out"; then
            echo "extreme values: value $value, seed $seed: the run failed; script kept as $script" >&2
            trap - EXIT
            exit 1
        fi
        grep -q '"kind":"state"' "$out" || { echo "extreme values: value $value, seed $seed: the trace ended early" >&2; exit 1; }
        runs=$((runs + 1))
    done
done
echo "extreme values: $runs runs clean ($bin)"
