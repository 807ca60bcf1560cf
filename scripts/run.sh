#!/usr/bin/env bash
# Builds Halcyra, installs Halcyra.vst3 where Linux hosts look for it (~/.vst3) and
# starts the standalone app on the built-in room.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHALCYRA_BUILD_TESTS=OFF -DHALCYRA_BUILD_BENCHMARKS=OFF
cmake --build build -j "$(nproc)" --target Halcyra_VST3 Halcyra_Standalone

artefacts=build/src/plugin/Halcyra_artefacts/Release
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Halcyra.vst3"
cp -r "$artefacts/VST3/Halcyra.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Halcyra.vst3"

exec "$artefacts/Standalone/Halcyra" "$@"
