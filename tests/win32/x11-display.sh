#!/bin/sh
# Runs a Windows test program under Wine's X11 display driver, on a virtual screen (Xvfb) of its
# own and in a Wine prefix made for that driver, then stops the prefix's server, whose screen is
# gone with the run.
#   x11-display.sh WINE_RUN PREFIX PROGRAM [ARGUMENTS...]
wine_run=$1
prefix=$2
shift 2
export ORVANE_WINEPREFIX="$prefix" ORVANE_WINE_GRAPHICS=x11
xvfb-run -a -s "-screen 0 1280x1024x24" "$wine_run" "$@"
status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null
exit $status
