#!/bin/sh
# What this machine's Debian release is, and its facts from the releases
# table (tools/releases.txt):
#
#   tools/release.sh FACT [RELEASE]   the fact, for RELEASE or this machine's
#   tools/release.sh --this           this machine's release (its codename)
#   tools/release.sh --others         the table's other releases, one a line
#
# A release the table does not have is an error that names the ones it has.
set -eu
table=$(dirname "$0")/releases.txt

this_release() {
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "$0: /etc/os-release names no release" >&2; exit 1; }
  echo "$codename"
}

# The header is the first row that is not a comment: "fact" and the releases.
releases() {
  awk '!/^#/ && NF { for (i = 2; i <= NF; i++) print $i; exit }' "$table"
}

known() {
  releases | grep -qx "$1" ||
    { echo "$0: this project knows no Debian '$1' (tools/releases.txt has $(releases | paste -sd ' ' -))" >&2; exit 1; }
}

case ${1:-} in
  --this) this_release ;;
  --others) this=$(this_release); known "$this"; releases | grep -vx "$this" ;;
  '' | -*) echo "usage: $0 FACT [RELEASE] | --this | --others" >&2; exit 2 ;;
  *)
    release=${2:-$(this_release)}
    known "$release"
    awk -v fact="$1" -v release="$release" '
      /^#/ || !NF { next }
      !header { header = 1; for (i = 2; i <= NF; i++) if ($i == release) column = i; next }
      $1 == fact { found = column <= NF; if (found) print $column; exit }
      END {
        if (!found) {
          print "tools/release.sh: tools/releases.txt gives no " fact " for " release > "/dev/stderr"
          exit 1
        }
      }
    ' "$table"
    ;;
esac
