#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing RF Control need, only those missing.
# Sourced by demo.sh and test.sh; run as root (or through sudo) on Debian 12.
set -euo pipefail

RFC_PACKAGES=(
    cmake g++ make
    qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqcustomplot-dev
    xvfb xauth xdotool
    fonts-roboto-unhinted
    clang libclang-rt-14-dev clang-format
)

rfc_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

rfc_install_missing "${RFC_PACKAGES[@]}"
