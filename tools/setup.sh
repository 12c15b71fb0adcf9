#!/usr/bin/env bash
# Installs the Debian packages listed in tools/packages.txt. Idempotent: does nothing when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# The web build compiles its C libraries from Debian's source packages (apt-get source), which need
# deb-src lines: the same archive as the machine's own Debian 12 lines.
update=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    lines=$(awk 'BEGIN {RS = ""; ORS = "\n\n"} /debian-security/ {next} {sub(/Types: deb\n/, "Types: deb-src\n"); print}' "$sources")
  else
    lines=$'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg'
  fi
  echo "Adding Debian's source package lines"
  printf '%s\n' "$lines" | $sudo tee /etc/apt/sources.list.d/quorvel-deb-src.sources >/dev/null
  update=1
fi
if [ ${#missing[@]} -eq 0 ]; then
  [ $update -eq 0 ] || $sudo apt-get update -qq
  exit 0
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
