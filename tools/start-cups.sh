#!/usr/bin/env bash
# Starts a local CUPS server with the two test queues when it is not running:
# "PDF" (cups-pdf, files in ~/PDF) and "PDFFile" (a file: queue keeping Qt's own PDF, announcing a
# label printer's 203 dpi).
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
lpadmin -d PDF >/dev/null 2>&1 || true
