#!/usr/bin/env bash
# Regenerates src/tqgui/IconSetData.cpp from choices.txt and the Material Design Icons drawings
# (npm package @mdi/svg, pinned in package.json). Needs npm and the JUCE packages that
# ./velbrook.sh installs; the product build does not run this.
#   tools/icons/generate.sh                 regenerate the icon set
#   tools/icons/generate.sh preview OUT.png DRAWING|choices.txt[:first-last]...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/icon-generator"

(cd "$here" && npm ci --no-audit --no-fund --silent)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build"
generator="$build/icon_generator_artefacts/Release/icon_generator"
svg="$here/node_modules/@mdi/svg/svg"

cd "$here"
if [ "${1:-}" = "preview" ]; then
  out="$2"; shift 2
  # Labels need fonts, which JUCE's GUI layer brings up; give it a display when there is none.
  if [ -n "${DISPLAY:-}" ]; then "$generator" preview "$svg" "$out" "$@"
  else xvfb-run -a "$generator" preview "$svg" "$out" "$@"; fi
else
  "$generator" generate "$svg" "$here/choices.txt" "$root/src/tqgui/IconSetData.cpp"
fi
