#!/usr/bin/env bash
# Copies the font files that the program compiles in, with their licences, into resources/fonts/.
# Run it only to change or refresh the faces; its output is committed, so the build itself needs none
# of the font packages. Needs root (or sudo) for apt-get and the npm client.
#
#   Roboto (8 styles)        Debian fonts-roboto-unhinted
#   Lato (3 styles)          Debian fonts-lato
#   Material Icons           Debian fonts-material-design-icons-iconfont
#   digital read-out face    Debian fonts-dseg (DSEG7 Classic Bold Italic: the fat, skewed seven-segment face)
#   Roboto Mono (4 styles)   npm @expo-google-fonts/roboto-mono
#   Symbola                  Debian fonts-symbola (outline symbols and emoji: the fallback for text the
#                            faces above lack; Noto Color Emoji has bitmap glyphs only, which JUCE cannot draw)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$here/resources/fonts"
licences="$out/licences"
ROBOTO_MONO_NPM="@expo-google-fonts/roboto-mono@0.4.2"
DEB_PACKAGES=(fonts-roboto-unhinted fonts-lato fonts-material-design-icons-iconfont fonts-dseg fonts-symbola)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

npmdir="$(mktemp -d)"
trap 'rm -rf "$npmdir"' EXIT
(cd "$npmdir" && npm init -y >/dev/null && npm install --no-audit --no-fund --ignore-scripts "$ROBOTO_MONO_NPM" >/dev/null)
mono="$npmdir/node_modules/@expo-google-fonts/roboto-mono"

rm -rf "$out"
mkdir -p "$licences"

roboto=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
for s in Light LightItalic Regular Italic Medium MediumItalic Bold BoldItalic; do
  cp "$roboto/Roboto-$s.ttf" "$out/"
done
for s in Regular Bold Black; do
  cp "/usr/share/fonts/truetype/lato/Lato-$s.ttf" "$out/"
done
cp /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf "$out/"
cp /usr/share/fonts/truetype/dseg/DSEG7Classic-BoldItalic.ttf "$out/"
cp /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf "$out/Symbola.ttf"
# The npm package names its files by weight ("RobotoMono_600SemiBold.ttf"); keep the usual names.
for w in 300Light 400Regular 600SemiBold 700Bold; do
  cp "$mono/$w/RobotoMono_$w.ttf" "$out/RobotoMono-${w#[0-9][0-9][0-9]}.ttf"
done

cp /usr/share/doc/fonts-roboto-unhinted/copyright "$licences/Roboto.copyright"
cp /usr/share/doc/fonts-lato/copyright "$licences/Lato.copyright"
cp /usr/share/doc/fonts-material-design-icons-iconfont/copyright "$licences/MaterialIcons.copyright"
cp /usr/share/doc/fonts-dseg/copyright "$licences/DSEG.copyright"
zcat -f /usr/share/doc/fonts-symbola/copyright > "$licences/Symbola.copyright"
cp "$mono/LICENSE_FONT" "$licences/RobotoMono-OFL.txt"
cp /usr/share/common-licenses/Apache-2.0 "$licences/Apache-2.0.txt"

version() { dpkg-query -W -f='${Version}' "$1"; }
cat > "$out/SOURCES.md" <<SRC
# Embedded fonts

Written by tools/fonts/fetch-fonts.sh; the files are used unchanged (Roboto Mono and Symbola renamed only).

| files | source | licence |
|---|---|---|
| Roboto-*.ttf | Debian fonts-roboto-unhinted $(version fonts-roboto-unhinted) | Apache 2.0 (licences/Roboto.copyright, licences/Apache-2.0.txt) |
| Lato-*.ttf | Debian fonts-lato $(version fonts-lato) | SIL OFL 1.1 (licences/Lato.copyright) |
| MaterialIcons-Regular.ttf | Debian fonts-material-design-icons-iconfont $(version fonts-material-design-icons-iconfont) | Apache 2.0 (licences/MaterialIcons.copyright, licences/Apache-2.0.txt) |
| DSEG7Classic-BoldItalic.ttf | Debian fonts-dseg $(version fonts-dseg) | SIL OFL 1.1 (licences/DSEG.copyright) |
| RobotoMono-*.ttf | npm $ROBOTO_MONO_NPM | SIL OFL 1.1 (licences/RobotoMono-OFL.txt) |
| Symbola.ttf | Debian fonts-symbola $(version fonts-symbola) (Symbola_hint.ttf) | free for any use (licences/Symbola.copyright) |

DSEG7 Classic Bold Italic is the face of the digital time read-outs (the shared font \`digitalDream\`).
Symbola draws the characters the text faces lack (emoji and symbols in names).
SRC
echo "fonts written to $out"
