#!/bin/sh
# The machine's own sources of its Debian release, as apt has them, in
# apt's deb822 form: each source whose suites are this release's (bookworm,
# bookworm-updates, bookworm-security, ...), with its archive, components
# and key as the machine has them.  A machine may fetch from a mirror of its
# own, and the project names no archive of its own.
#
#   tools/apt-sources.sh [--type deb|deb-src] [--release RELEASE]
#
# --type     what the sources are to give: packages (deb, the default) or
#            source packages (deb-src)
# --release  the same sources for another release: the suites renamed from
#            this release's codename to RELEASE's (bookworm-security to
#            trixie-security)
#
# Reads /etc/apt/sources.list and the .list and .sources files of
# /etc/apt/sources.list.d (or of $APT_SOURCES_ROOT/etc/apt).  Fails where
# no source names this release.
set -eu
tools=$(dirname "$0")
type=deb
release=
while [ $# -gt 0 ]; do
  case $1 in
    --type) type=${2:?}; shift 2 ;;
    --release) release=${2:?}; shift 2 ;;
    *) echo "usage: $0 [--type deb|deb-src] [--release RELEASE]" >&2; exit 2 ;;
  esac
done
this=$("$tools/release.sh" --this)
release=${release:-$this}
apt=${APT_SOURCES_ROOT:-}/etc/apt

# Every source as one line: "URI|suite suite...|component...|key".
{
  for file in "$apt/sources.list" "$apt"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [option=value ...] URI suite [component...]
    awk '
      { sub(/#.*/, "") }
      $1 != "deb" { next }
      {
        key = ""; field = 2
        if ($2 ~ /^\[/) {
          for (; field <= NF; field++) {
            option = $field; gsub(/[][]/, "", option)
            if (option ~ /^signed-by=/) key = substr(option, 11)
            if ($field ~ /\]$/) { field++; break }
          }
        }
        uri = $field; suite = $(field + 1); components = ""
        for (i = field + 2; i <= NF; i++) components = components (components == "" ? "" : " ") $i
        print uri "|" suite "|" components "|" key
      }' "$file"
  done
  for file in "$apt"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Stanzas of "Field: value" lines, a blank line between them.
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= split(uris, each, " "); i++)
            print each[i] "|" suites "|" components "|" key
        types = uris = suites = components = key = enabled = ""
      }
      /^#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        name = tolower($1); value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
        if (name == "types:") types = value
        else if (name == "uris:") uris = value
        else if (name == "suites:") suites = value
        else if (name == "components:") components = value
        else if (name == "signed-by:") key = value
        else if (name == "enabled:") enabled = tolower(value)
      }
      END { flush() }' "$file"
  done
} | awk -F'|' -v this="$this" -v release="$release" -v type="$type" '
  # This release'"'"'s suites only, renamed to the release asked for.
  {
    suites = ""
    for (i = 1; i <= split($2, each, " "); i++) {
      suite = each[i]
      if (suite != this && index(suite, this "-") != 1) continue
      suites = suites (suites == "" ? "" : " ") release substr(suite, length(this) + 1)
    }
    if (suites == "" || seen[$1 "|" suites]++) next
    if (found++) print ""
    print "Types: " type
    print "URIs: " $1
    print "Suites: " suites
    print "Components: " ($3 == "" ? "main" : $3)
    if ($4 != "") print "Signed-By: " $4
  }
  END {
    if (!found) {
      print "tools/apt-sources.sh: no apt source of this machine names " this > "/dev/stderr"
      exit 1
    }
  }'
