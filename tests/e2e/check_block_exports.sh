#!/usr/bin/env bash
# A block library exports only its gateway (and getModelDefaults) and has no
# dynamic initialisers.
set -u
status=0
for lib in "$@"; do
  exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
  case "$exported" in
    "getModelDefaults mexFunction "|"mexFunction ") ;;
    *) echo "$lib exports more than its gateway: $exported"; status=1;;
  esac
  if nm -C "$lib" | grep -q '_GLOBAL__sub_I'; then
    echo "$lib has dynamic initialisers:"; nm -C "$lib" | grep '_GLOBAL__sub_I'; status=1
  fi
  if readelf -d "$lib" | grep -q '(SONAME)'; then
    echo "$lib has a SONAME"; status=1
  fi
done
exit $status
