#!/usr/bin/env bash
# Rebuilds the licence notices shipped as resources (platform/links/ThirdPartyLicenses) from the
# libraries a built vanto loads: its own (ldd) and those of the Qt plugins it uses on X11. Each
# Debian source package gets one notice, its /usr/share/doc/<package>/copyright, and a line in
# libraries.tsv: source package, binary packages, library file names.
# Usage: scripts/third-party-notices.sh build/release/vanto
set -euo pipefail

binary=${1:?usage: $0 path/to/vanto}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/platform/links/ThirdPartyLicenses"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)

# The sanitizer runtimes come with a sanitizer build only; vanto never ships with them.
libraries=$(for file in "$binary" "$plugins"/platforms/libqxcb.so "$plugins"/imageformats/*.so "$plugins"/iconengines/*.so; do
                ldd "$file" | awk '$3 ~ /^\// { print $1 " " $3 } $1 ~ /^\// { print $1 " " $1 }'
            done | grep -Ev '^lib(a|ub|l|t)san\.' | sort -u)

declare -A sources packages names
while read -r name path; do
  package=""
  for candidate in "$path" "$(readlink -f "$path")" "/usr$(readlink -f "$path")" "${path#/usr}"; do
    package=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$package" ] && break
  done
  [ -n "$package" ] || { echo "no package owns $path" >&2; exit 1; }
  source=$(dpkg-query -W -f='${source:Package}' "$package")
  sources[$source]=1
  [[ " ${packages[$source]:-} " == *" $package "* ]] || packages[$source]="${packages[$source]:-} $package"
  [[ " ${names[$source]:-} " == *" $(basename "$name") "* ]] || names[$source]="${names[$source]:-} $(basename "$name")"
done <<< "$libraries"

find "$out" -name "*.txt" ! -name Qt.txt -delete; rm -f "$out/libraries.tsv"
: > "$out/libraries.tsv"
for source in $(printf '%s\n' "${!sources[@]}" | sort); do
  first=$(echo ${packages[$source]} | cut -d' ' -f1)
  cp -L "/usr/share/doc/$first/copyright" "$out/$source.txt"
  printf '%s\t%s\t%s\n' "$source" "$(echo ${packages[$source]} | tr ' ' ',')" "$(echo ${names[$source]} | tr ' ' ',')" >> "$out/libraries.tsv"
done

{
  echo '<RCC>'
  echo '  <qresource prefix="/ThirdPartyLicenses">'
  echo '    <file alias="libraries.tsv">ThirdPartyLicenses/libraries.tsv</file>'
  for source in $(printf '%s\n' "${!sources[@]}" | sort); do
    echo "    <file alias=\"$source.txt\">ThirdPartyLicenses/$source.txt</file>"
  done
  echo '  </qresource>'
  echo '</RCC>'
} > "$root/platform/links/licenses.qrc"
echo "$(wc -l < "$out/libraries.tsv") notices in $out"
