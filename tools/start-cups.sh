#!/usr/bin/env bash
# Starts a local CUPS server with the test queues when it is not running:
# "PDF" (cups-pdf, files in ~/PDF) and "PDFFile" (a file: queue keeping Qt's own PDF, announcing a
# label printer's 203 dpi); the thermal label printers "LabelZPL" and "LabelEPL" (CUPS's sample
# drivers, writing what the printer would receive to a file); "Failing" (its backend reports the
# label stock empty and fails every job), "Slow" (its backend takes 15 s a job) and "Switchable" (tests pause it and make it refuse
# jobs); "Driverless" (an IPP Everywhere queue for ippeveprinter on 127.0.0.1:8631).
# Needs root; without it printing tests skip.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "start-cups: not root, printing tests will be skipped" >&2
  exit 0
fi
if ! grep -q '^FileDevice Yes' /etc/cups/cups-files.conf 2>/dev/null; then
  echo 'FileDevice Yes' >> /etc/cups/cups-files.conf
fi
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.2
  done
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
fi
if ! lpstat -p PDFFile >/dev/null 2>&1; then
  # The generic PDF driver keeps Qt's PDF (text stays extractable); borrow the
  # custom page-size lines of the cups-pdf driver so label sizes survive.
  ppd=/tmp/ferrovane-pdffile.ppd
  src=$(find /usr/share/ppd /usr/share/cups -name 'Generic-PDF_Printer-PDF.ppd*' 2>/dev/null | head -n 1)
  case "$src" in
    *.gz) zcat "$src" > "$ppd" ;;
    "") src=""; ;;
    *) cp "$src" "$ppd" ;;
  esac
  if [ -n "$src" ]; then
    cupspdf=$(find /usr/share/ppd /usr/share/cups -name 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n 1)
    if [ -n "$cupspdf" ]; then
      { case "$cupspdf" in *.gz) zcat "$cupspdf" ;; *) cat "$cupspdf" ;; esac; } \
        | grep -E '^\*(CustomPageSize|ParamCustomPageSize|MaxMediaWidth|MaxMediaHeight|HWMargins|VariablePaperSize)' >> "$ppd" || true
    fi
    # A label printer's resolution: 203 dpi by default, as thermal printers announce it.
    sed -i -e 's/^\*DefaultResolution: .*/*DefaultResolution: 203dpi/' \
      -e 's|^\*Resolution 300dpi/300 dpi:|*Resolution 203dpi/203 dpi: ""\n&|' "$ppd"
    mkdir -p /var/spool/ferrovane-print
    chmod 777 /var/spool/ferrovane-print
    lpadmin -p PDFFile -E -v file:///var/spool/ferrovane-print/out.pdf -P "$ppd"
  else
    lpadmin -p PDFFile -E -v file:///var/spool/ferrovane-print/out.pdf -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd
  fi
fi
generic_ppd=/tmp/ferrovane-pdffile.ppd
[ -f "$generic_ppd" ] || generic_ppd=""
queue() { # name device-uri driver-arguments...
  local name=$1 uri=$2
  shift 2
  lpstat -p "$name" >/dev/null 2>&1 || lpadmin -p "$name" -E -v "$uri" "$@"
}
generic() { if [ -n "$generic_ppd" ]; then echo -P "$generic_ppd"; else echo -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd; fi; }

queue LabelZPL file:///var/spool/ferrovane-print/label.zpl -m drv:///sample.drv/zebra.ppd
queue LabelEPL file:///var/spool/ferrovane-print/label.epl -m drv:///sample.drv/zebraep2.ppd
queue Switchable file:///dev/null $(generic)

# Test backends: "ferrovane-slow" takes 15 s a job, as a printer far away or busy would;
# "ferrovane-fail" reports the label stock empty and fails every job.
backend_dir=/usr/lib/cups/backend
if [ ! -x "$backend_dir/ferrovane-slow" ]; then
  cat > "$backend_dir/ferrovane-slow" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct ferrovane-slow "Unknown" "Ferrovane slow test printer"'
  exit 0
fi
cat > /dev/null
sleep 15
exit 0
BACKEND
  chmod 755 "$backend_dir/ferrovane-slow"
fi
if [ ! -x "$backend_dir/ferrovane-fail" ]; then
  cat > "$backend_dir/ferrovane-fail" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct ferrovane-fail "Unknown" "Ferrovane failing test printer"'
  exit 0
fi
cat > /dev/null
echo 'STATE: +media-empty-error' >&2
echo 'ERROR: Out of labels' >&2
exit 1
BACKEND
  chmod 755 "$backend_dir/ferrovane-fail"
fi
queue Slow ferrovane-slow:/ $(generic)
# The job is aborted with the backend's reason; the queue stays up for the next one.
queue Failing ferrovane-fail:/ $(generic) -o printer-error-policy=abort-job

# A driverless printer: ippeveprinter announcing label media, reached over IPP on loopback.
"$(dirname "$0")/start-ippeveprinter.sh" || echo "start-cups: no driverless printer" >&2

lpadmin -d PDF >/dev/null 2>&1 || true
