#!/usr/bin/env bash
# Writes the same N records as a label request (request-N.json) and as CSV (data.csv).
set -euo pipefail
n=${1:-1000}
dir=${2:-.}
{
  printf '{"printData":[{"uiObjCode":"items","uiObjName":"Items","isMaster":"true",'
  printf '"fieldList":[{"fieldName":"Name","fieldDes":"","dataType":"1","dataWidth":"60"},'
  printf '{"fieldName":"Code","fieldDes":"","dataType":"1","dataWidth":"20"}],"forPrint":['
  for ((i = 1; i <= n; i++)); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"Name":"Item %d Screwdriver","Code":"FV-%06d"}' "$i" "$i"
  done
  printf ']}]}\n'
} > "$dir/request-$n.json"
{
  echo "Name,Code"
  for ((i = 1; i <= n; i++)); do
    printf 'Item %d Screwdriver,FV-%06d\n' "$i" "$i"
  done
} > "$dir/data.csv"
