#!/bin/sh
# Fails when one of the given programs loads Qt Widgets: the libraries below common/ui
# (ferrovane_common, ferrovane_framework) must not pull the widget library in.
status=0
for program in "$@"; do
  if ! libraries=$(ldd "$program"); then
    echo "ldd failed on $program"
    status=1
  elif printf '%s\n' "$libraries" | grep -q 'libQt6Widgets'; then
    echo "$program loads Qt Widgets"
    status=1
  elif ! printf '%s\n' "$libraries" | grep -q 'libQt6Core'; then
    echo "$program: ldd lists no Qt Core, so it says nothing"
    status=1
  fi
done
exit $status
