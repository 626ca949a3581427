#!/usr/bin/env bash
# The module dependency check on a small tree: an engine area including a later area, an area
# declaring and including a game module, a test including modules it does not declare, a
# plug-in including the game module or a plug-in of its own layer, a game folder including
# a folder of a later layer (a nested folder with a layer of its own too), and two folders of
# one layer including each other beyond the stored threshold are each reported; the same tree
# without those faults passes, and a threshold above the pairs found is told to come down.
set -euo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-module-deps"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
cd "$root"
mkdir -p Engine/Core Engine/World/Tests Plugins/P/Source/P/Public Plugins/Q/Source/Q Source/G/Core Source/G/Player \
  Source/G/Game/Sub
touch Engine/Core/Name.h Plugins/P/Source/P/Public/PThing.h Source/G/Player/Pc.h Source/G/Core/Log.h Source/G/Game/Gm.h \
  Source/G/Game/Sub/S.h
printf '#include "G/Core/Log.h"\n#include "G/Game/Gm.h"\n' > Source/G/Player/Pc.cpp
printf '#include "G/Player/Pc.h"\n#include "G/Game/Sub/S.h"\n' > Source/G/Game/Gm.cpp
printf '#include "G/Player/Pc.h"\n' > Source/G/Core/Log.cpp
printf '#include "PThing.h"\n#include "G/Core/Log.h"\n' > Plugins/Q/Source/Q/Q.cpp
printf '#include "World/Actor.h"\n' > Engine/Core/Name.cpp
printf '#include "Core/Name.h"\n#include "PThing.h"\n' > Engine/World/Actor.h
printf '#include "World/Actor.h"\n#include "PThing.h"\n#include <vector>\n#include "NotAModule.h"\n' > Engine/World/Tests/ActorTest.cpp

graph() {  # <World deps> <WorldTests deps> <Q layer> <G's same-layer pairs allowed>
  cat > graph.json <<JSON
{"engine": "$root/Engine", "modules": [
 {"name": "Core", "dir": "$root/Engine/Core", "tests": false, "deps": [], "public": ["$root/Engine"], "private": [], "files": []},
 {"name": "World", "dir": "$root/Engine/World", "tests": false, "deps": [$1], "public": ["$root/Engine"], "private": [], "files": []},
 {"name": "P", "dir": "$root/Plugins/P/Source/P", "tests": false, "deps": ["Core"], "layer": "1", "public": ["$root/Plugins/P/Source/P", "$root/Plugins/P/Source/P/Public"], "private": [], "files": []},
 {"name": "Q", "dir": "$root/Plugins/Q/Source/Q", "tests": false, "deps": ["P", "G"], "layer": "${3:-1}", "public": ["$root/Plugins/Q/Source/Q"], "private": [], "files": []},
 {"name": "G", "dir": "$root/Source/G", "tests": false, "deps": ["P"], "layer": "GAME", "folder_layers": [["Core"], ["Player", "Game"], ["Game/Sub"]], "folder_mutual_pairs": ${4:-0}, "public": ["$root/Source"], "private": [], "files": []},
 {"name": "WorldTests", "dir": "$root/Engine/World/Tests", "tests": true, "deps": [$2], "public": [], "private": [], "files": []}
]}
JSON
}

expect() {
  if ! grep -qF -- "$1" out.txt; then
    echo "missing report: $1"; cat out.txt; exit 1
  fi
}

graph '"Core", "P"' '"Core"'
if python3 "$check" graph.json > out.txt 2>&1; then
  echo "the check passed a tree with faults"; cat out.txt; exit 1
fi
expect 'Engine/Core/Name.cpp:1: "World/Actor.h" belongs to World, which comes after Core'
expect 'World declares P, which does not come before it'
expect 'Engine/World/Actor.h:2: the engine includes "PThing.h" of the game module P'
expect 'ActorTest.cpp:1: "World/Actor.h" belongs to World, which WorldTests does not declare'
expect 'ActorTest.cpp:2: "PThing.h" belongs to P, which WorldTests does not declare'
expect 'Q.cpp:1: "PThing.h" belongs to P of layer 1, not below Q of layer 1'
expect 'Q.cpp:2: the plug-in Q includes "G/Core/Log.h" of the game module G'
expect 'Source/G/Core/Log.cpp:1: the folder Core includes "G/Player/Pc.h" of Player, a later layer'
expect 'Source/G/Game/Gm.cpp:2: the folder Game includes "G/Game/Sub/S.h" of Game/Sub, a later layer'
expect 'G: the folders Game and Player of one layer include each other (Source/G/Game/Gm.cpp:1; Source/G/Player/Pc.cpp:2)'
expect 'G: 1 pairs of folders of one layer include each other, above the stored 0 (MUTUAL_PAIRS)'
if grep -q "Pc.cpp:1" out.txt; then
  echo "a folder including an earlier layer was reported"; cat out.txt; exit 1
fi
if grep -q "NotAModule\|vector" out.txt; then
  echo "headers outside every module were reported"; cat out.txt; exit 1
fi

# Without the faults: Core includes nothing above it, World no game module, tests declare World
# and P (a test may use what it declares, whatever its order).
printf '' > Engine/Core/Name.cpp
printf '#include "Core/Name.h"\n' > Engine/World/Actor.h
printf '#include "PThing.h"\n' > Plugins/Q/Source/Q/Q.cpp
printf '' > Source/G/Core/Log.cpp
printf '#include "G/Player/Pc.h"\n' > Source/G/Game/Gm.cpp
graph '"Core"' '"World", "P"' 2 1
python3 "$check" graph.json > out.txt 2>&1 || { echo "the check failed a sound tree"; cat out.txt; exit 1; }
if grep -q "lower MUTUAL_PAIRS" out.txt; then
  echo "a threshold equal to the pairs was told to come down"; cat out.txt; exit 1
fi

# The pair within its stored threshold passes; a threshold above it passes and says the figure.
graph '"Core"' '"World", "P"' 2 2
python3 "$check" graph.json > out.txt 2>&1 || { echo "the check failed a tree below its threshold"; cat out.txt; exit 1; }
expect 'G: 1 pairs of folders of one layer include each other; lower MUTUAL_PAIRS from 2 to 1'

# One direction only is no pair: no threshold needed.
printf '' > Source/G/Game/Gm.cpp
graph '"Core"' '"World", "P"' 2
python3 "$check" graph.json > out.txt 2>&1 || { echo "a one-way include was counted as a pair"; cat out.txt; exit 1; }
