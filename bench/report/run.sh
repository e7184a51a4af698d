#!/usr/bin/env bash
# Labels per second and peak memory of labelrender for a 1,000-record label to PDF (also with
# a script that sets two properties per record), next to
# glabels-3-batch rendering the same label (text in a frame, Code 128) from CSV, and the peak
# memory of labelrender for 10,000 records, also with Chinese text whose PDF text layer is
# mended (label-cn.fr3). Run by hand:
#   bench/report/run.sh [path/to/labelrender]
# glabels-3-batch comes from the Debian package glabels (install it for this run only).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
labelrender=$(realpath "${1:-$here/../../build/dist/labelrender}")
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

cp "$here/label.fr3" "$here/label-cn.fr3" "$here/label-script.fr3" "$here/label.glabels" "$work/"
cd "$work"

# measure <label> <records> <command...>: best wall time of $runs runs and its peak RSS.
measure() {
  local name=$1 records=$2
  shift 2
  local best="" rss=""
  for ((r = 1; r <= runs; r++)); do
    /usr/bin/time -f "%e %M" -o time.txt "$@" > /dev/null 2> run.log || {
      echo "$name failed:" >&2
      cat run.log >&2
      return 1
    }
    read -r secs kb < time.txt
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$secs
      rss=$kb
    fi
  done
  awk -v n="$name" -v r="$records" -v s="$best" -v k="$rss" \
    'BEGIN { printf "%-28s %7d records  %7.2f s  %8.1f labels/s  peak %7.1f MB\n", n, r, s, r / s, k / 1024 }'
}

"$here/make-data.sh" 1000 .
measure "labelrender (PDF)" 1000 "$labelrender" --report label.fr3 --request request-1000.json --out out.pdf
echo "  pages: $(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')"
# The same label with a band handler that sets two properties per record.
measure "labelrender + script (PDF)" 1000 "$labelrender" --report label-script.fr3 --request request-1000.json --out out-script.pdf
if command -v glabels-3-batch > /dev/null; then
  measure "glabels-3-batch (PDF)" 1000 glabels-3-batch -i data.csv -o gl.pdf label.glabels
  echo "  pages: $(pdfinfo gl.pdf | awk '/^Pages:/ { print $2 }')"
else
  echo "glabels-3-batch is not installed (Debian package glabels): comparison skipped"
fi

"$here/make-data.sh" 10000 .
runs=1 measure "labelrender (PDF)" 10000 "$labelrender" --report label.fr3 --request request-10000.json --out out10k.pdf
echo "  pages: $(pdfinfo out10k.pdf | awk '/^Pages:/ { print $2 }')"
# The same with Chinese text: the character maps are mended after the pages are written.
runs=1 measure "labelrender + CJK (PDF)" 10000 "$labelrender" --report label-cn.fr3 --request request-10000.json --out out10k-cn.pdf
echo "  pages: $(pdfinfo out10k-cn.pdf | awk '/^Pages:/ { print $2 }')"
