# The Wine that Brevon's Windows scripts run the programs under; sourced by them.

# One 64-bit Wine prefix for Brevon's runs (in the cache, made at the first call), without
# Wine's debug chatter.
brevon_wine_env() {
  export WINEPREFIX=${WINEPREFIX:-${BREVON_CACHE:-$HOME/.cache/brevon}/wine64}
  export WINEDEBUG=-all WINEARCH=win64
  if [ ! -d "$WINEPREFIX" ]; then
    echo "making the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
  fi
}
