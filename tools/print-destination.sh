#!/usr/bin/env bash
# Tells where the dock's prints go on this machine. As root on a machine without printers it
# first sets up the PDF printer (tools/start-cups.sh), so the first print lands in a file.
set -euo pipefail
cd "$(dirname "$0")/.."

printers() { { lpstat -v 2>/dev/null || true; } | grep -c '^device for ' || true; }

if [ "$(printers)" -eq 0 ] && [ "$(id -u)" -eq 0 ]; then
  echo "No printer on this machine: setting up the PDF printer \"PDF\" (tools/start-cups.sh)."
  tools/start-cups.sh || echo "print-destination: tools/start-cups.sh failed; see above." >&2
fi

if [ "$(printers)" -eq 0 ]; then
  echo "Prints: this machine has no printer, so a print has nowhere to go. As root,"
  echo "  tools/start-cups.sh sets up the PDF printer \"PDF\", which writes each print to ~/PDF."
  exit 0
fi

if lpstat -v PDF >/dev/null 2>&1; then
  # cups-pdf writes into the "Out" folder of its settings, ${HOME} being the printing user's.
  out=$(sed -n 's/^Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
  out=${out:-'${HOME}/PDF'}
  out=${out//'${HOME}'/$HOME}
  echo "Prints: the printer \"PDF\" writes each print as a PDF file into $out"
  echo "  (named <title>-job_<number>.pdf)."
fi
default=$({ lpstat -d 2>/dev/null || true; } | sed -n 's/^system default destination: //p')
if [ -n "$default" ]; then
  echo "The first print asks for a printer (the system default is \"$default\"); the dock"
  echo "  remembers the choice."
else
  echo "The first print asks for a printer; the dock remembers the choice."
fi
