# Wine settings shared by the scripts under tools/ (sourced, not run).
# wine_env <prefix-dir>: exports the variables for that prefix.
# WINE64 is our loader wrapper (see tools/wine64); WINELOADER, which Wine starts new processes
# with, stays the real loader: they inherit the wrapper's setting.
WINE64="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine64"
WINESERVER_BIN=/usr/lib/wine/wineserver64

wine_env() {
  export WINEPREFIX="$1"
  export WINEARCH=win64
  export WINELOADER=/usr/lib/wine/wine64
  export WINESERVER="$WINESERVER_BIN"
  export WINEDEBUG="${WINEDEBUG:--all}"
  # Without the first two, wineboot asks to install runtimes that cannot be downloaded here;
  # winemenubuilder would copy the Start-menu groups the programs make into the host's menus.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}"
  # Fixed time zone and locale: tests must not depend on the machine's.
  export TZ="${TZ:-UTC}"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

# winepath_of <unix-path>: the path as a Windows program sees it (drive Z: is the root).
winepath_of() {
  local p="$1"
  echo "Z:${p//\//\\}"
}
