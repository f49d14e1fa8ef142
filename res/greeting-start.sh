#!/bin/sh
# Starts the greeting from the menu: in the user's greeting folder when it
# holds an images folder (greeting-pictures writes one there), otherwise in
# the folder of the installed default pictures. The greeting itself always
# reads images/1.bmp to 6.bmp from the folder it is started in.
case "${XDG_DATA_HOME:-}" in
  /*) folder="$XDG_DATA_HOME/greeting" ;;
  *) folder="$HOME/.local/share/greeting" ;;
esac
[ -d "$folder/images" ] || folder="@CMAKE_INSTALL_FULL_DATADIR@/greeting"
cd "$folder" || exit 1
exec "@CMAKE_INSTALL_FULL_BINDIR@/greeting" "$@"
