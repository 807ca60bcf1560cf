#!/usr/bin/env bash
# Installs everything Halcyra's build, tests and standalone app need: Debian packages
# and the fonts from the npm registry (pinned by package-lock.json). Safe to run again.
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config git
    juce-modules-source
    libfftw3-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libsndfile1-dev libmpg123-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core libxtst-dev
    jackd2 libjack-jackd2-dev
    nodejs npm
)

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
    # nodejs and npm may come from elsewhere; a working node and npm are enough.
    if [ "$package" = nodejs ] && command -v node >/dev/null; then continue; fi
    if [ "$package" = npm ] && command -v npm >/dev/null; then continue; fi
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libmpg123 without the fix for CVE-2024-10573 can write past its output buffer on a
# stream that changes MPEG layer; Debian 12's 1.31.2-1+deb12u1 carries the fix.
mpg123_fixed=1.31.2-1+deb12u1
if ! dpkg --compare-versions "$(dpkg-query -W -f='${Version}' libmpg123-dev)" ge "$mpg123_fixed"; then
    echo "Upgrading libmpg123 to $mpg123_fixed or newer"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libmpg123-dev
    if ! dpkg --compare-versions "$(dpkg-query -W -f='${Version}' libmpg123-dev)" ge "$mpg123_fixed"; then
        echo "libmpg123 $mpg123_fixed or newer is needed; this machine's package sources offer none (enable Debian's security updates)." >&2
        exit 1
    fi
fi

if [ ! -f node_modules/@expo-google-fonts/orbitron/700Bold/Orbitron_700Bold.ttf ] \
   || [ ! -f node_modules/@expo-google-fonts/rajdhani/600SemiBold/Rajdhani_600SemiBold.ttf ] \
   || [ ! -f node_modules/@expo-google-fonts/ibm-plex-mono/400Regular/IBMPlexMono_400Regular.ttf ]; then
    npm ci --no-audit --no-fund
fi
