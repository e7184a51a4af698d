#!/usr/bin/env bash
# Starts ippeveprinter on 127.0.0.1:8631 as a driverless label printer that keeps the jobs it
# receives (in /var/spool/ferrovane-ipp) and adds the IPP Everywhere queue "Driverless" for it.
# ippeveprinter needs DNS-SD: the system bus and avahi-daemon are started when missing.
# Needs root; quick and unchanged when everything runs already.
set -euo pipefail
port=8631
uri="ipp://127.0.0.1:$port/ipp/print"
conf="$(cd "$(dirname "$0")" && pwd)/ippeveprinter/label-printer.conf"
spool=/var/spool/ferrovane-ipp
command -v ippeveprinter >/dev/null || { echo "start-ippeveprinter: cups-ipp-utils missing" >&2; exit 1; }

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if ! answers; then
  if ! pgrep -x dbus-daemon >/dev/null; then
    mkdir -p /run/dbus
    # A bus that ended without cleaning up leaves its pid file, which stops a new one.
    rm -f /run/dbus/pid
    dbus-daemon --system --fork
  fi
  if ! pgrep -x avahi-daemon >/dev/null && ! pgrep -f '^avahi-daemon: ' >/dev/null; then
    avahi-daemon -D
  fi
  # Jobs of an earlier printer would share names with the new one's.
  rm -rf "$spool"
  mkdir -p "$spool"
  setsid ippeveprinter -p "$port" -d "$spool" -k -a "$conf" \
    FerrovaneLabel >/var/log/ferrovane-ippeveprinter.log 2>&1 < /dev/null &
  for _ in $(seq 1 50); do
    answers && break
    sleep 0.2
  done
  answers || { echo "start-ippeveprinter: printer does not answer" >&2; exit 1; }
fi
if ! lpstat -p Driverless >/dev/null 2>&1; then
  lpadmin -p Driverless -E -v "$uri" -m everywhere
fi
