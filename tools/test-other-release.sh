#!/usr/bin/env bash
# The native build and its tests on each other Debian release that the
# project is built on (tools/releases.txt), each in a root of that release
# on this machine: the plain build's tests (offscreen, on a headless Weston
# and on X11, the package test among them) and the sanitized build's
# (tools/test.sh --native).  Where the other release is the newer, the
# Debian package this machine builds is also installed in its root and
# started there, as a user who upgrades would have it, and removed again.
#
#   tools/test-other-release.sh [RELEASE...]   default: every other release
#
# Each root is bootstrapped once (debootstrap's minbase), from the archive
# this machine fetches from with the other release's suites
# (tools/apt-sources.sh), and kept in the cache ($STEREOAIM_CACHE, default
# ~/.cache/stereoaim) as roots/<release>-<architecture>, with the packages
# its tests have installed in it.  Each run copies the checkout in afresh.
# A root is made and entered as root only: run as another user, the stage
# says so in one line and is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release() { "$root/tools/release.sh" "$@"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "== other releases: skipped: a root of another release is made and entered as root only"
  exit 0
fi
if ! this=$(release --this 2>/dev/null) || ! others=${*:-$(release --others 2>/dev/null)}; then
  echo "== other releases: skipped: this machine runs no release of tools/releases.txt"
  exit 0
fi
this_number=$(release debian "$this")
architecture=$(dpkg --print-architecture)
cache=${STEREOAIM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stereoaim}/roots
mkdir -p "$cache"

# make_root RELEASE FOLDER: a minimal root of the release, whose apt fetches
# from where this machine's does.
make_root() {
  local release=$1 folder=$2 sources mirror
  sources=$("$root/tools/apt-sources.sh" --release "$release")
  mirror=$(awk '/^URIs:/ { print $2; exit }' <<<"$sources")
  echo "Bootstrapping Debian $release from $mirror into $folder"
  rm -rf "$folder.new"
  debootstrap --variant=minbase "$release" "$folder.new" "$mirror" >"$folder.log" 2>&1 ||
    { tail -n 20 "$folder.log" >&2; echo "debootstrap of $release failed; its log is $folder.log" >&2; exit 1; }
  rm -f "$folder.new/etc/apt/sources.list"
  printf '%s\n' "$sources" >"$folder.new/etc/apt/sources.list.d/debian.sources"
  mv "$folder.new" "$folder"
}

# in_root FOLDER COMMAND: runs COMMAND with bash in the root as its root
# user, with a clean environment, the machine's devices and a /proc and
# /tmp of its own, in a PID namespace of its own, so that nothing it
# starts outlives it.  Its mounts are made in a mount namespace of its own
# where there can be one (not inside a chroot, whose root is no mount
# point), and are undone on the way out either way.
in_root() {
  local folder=$1 command=$2
  local namespaces=(--pid --fork --kill-child)
  if unshare --mount true 2>/dev/null; then
    namespaces+=(--mount)
  fi
  cp -L /etc/resolv.conf "$folder/etc/resolv.conf"
  unshare "${namespaces[@]}" bash -c '
    set -eu
    folder=$1 command=$2
    mounted=()
    undo() {
      local i
      for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
      done
    }
    trap undo EXIT
    mount -t proc proc "$folder/proc" && mounted+=("$folder/proc")
    # The devices and the system as the machine has them; a slave copy,
    # so that undoing them here undoes nothing of the machine'"'"'s.
    for part in dev sys; do
      mount --rbind "/$part" "$folder/$part" && mounted+=("$folder/$part")
      mount --make-rslave "$folder/$part"
    done
    mount -t tmpfs tmpfs "$folder/tmp" && mounted+=("$folder/tmp")
    status=0
    chroot "$folder" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      TERM=dumb LANG=C.UTF-8 /bin/bash -c "$command" || status=$?
    exit "$status"
  ' _ "$folder" "$command"
}

for other in $others; do
  number=$(release debian "$other")
  echo "== debian $number ($other), in a root of its own"
  folder=$cache/$other-$architecture
  exec 9>"$folder.lock"
  flock 9
  [ -d "$folder" ] || make_root "$other" "$folder"

  # The checkout's files as they are, committed or not, without its builds.
  rm -rf "$folder/root/project"
  mkdir -p "$folder/root/project"
  if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
      (cd "$root" && tar --null -T - -cf -) | tar -C "$folder/root/project" -xf -
  else
    tar -C "$root" --exclude='./build*' -cf - . | tar -C "$folder/root/project" -xf -
  fi
  in_root "$folder" 'cd /root/project && tools/test.sh --native'

  # This machine's package on the newer release: it installs there, with
  # what it depends on, and its window shows.
  if [ "$this_number" -lt "$number" ]; then
    echo "== debian $number ($other): the Debian $this_number package"
    if [ ! -f "$root/build/CPackConfig.cmake" ]; then
      echo "skipped: no native build in build/ to package (tools/test.sh makes one)"
    else
      rm -rf "$folder/root/package"
      cpack -G DEB --config "$root/build/CPackConfig.cmake" -B "$folder/root/package" >/dev/null
      in_root "$folder" '
        set -eu
        cd /root/package
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./*.deb >/dev/null
        trap "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq stereoaim >/dev/null" EXIT
        echo "installed: $(dpkg-query -W -f "\${Package} \${Version} \${Architecture}" stereoaim)"
        QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
          stereoaim & program=\$!
          tries=0
          until xdotool search --onlyvisible --name Исследование >/dev/null 2>&1; do
            tries=\$((tries + 1))
            if [ \$tries -ge 300 ] || ! kill -0 \$program 2>/dev/null; then
              echo \"the window of the installed program did not show\" >&2
              exit 1
            fi
            sleep 0.2
          done
          echo \"window shown: \$(xdotool search --onlyvisible --name Исследование getwindowname)\"
          kill \$program"
      '
    fi
  fi
  rm -rf "$folder/root/project" "$folder/root/package"
  exec 9>&-
done
