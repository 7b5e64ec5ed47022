# Sourced by the scripts that run Windows programs under Wine: which build
# runs there. 32-bit Wine needs a host that runs 32-bit code; where it does
# not (a kernel without IA-32 emulation), the win64 build of the same sources
# stands in under wine64. Sets:
#   wine_arch    win32 or win64: the preset whose programs run under Wine
#   wine_loader  the Wine loader for that preset
# shellcheck shell=bash disable=SC2034  # set for the scripts that source this file
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    wine_arch=win32 wine_loader=/usr/lib/wine/wine
else
    wine_arch=win64 wine_loader=/usr/lib/wine/wine64
fi
