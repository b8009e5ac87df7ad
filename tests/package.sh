#!/usr/bin/env bash
# Installs the build into a scratch prefix and packs it as a .deb, then runs
# both programs from each on the bundled examples and renders the man pages.
# Given an architecture, the package must be of that Debian architecture and
# the programs in it of that ELF machine; given an emulator, the programs
# run in it.
#   tests/package.sh BUILD_DIR SOURCE_DIR [DEB_ARCH [ELF_MACHINE [EMULATOR]]]
set -euo pipefail
build=$1
source=$2
arch=${3:-$(dpkg --print-architecture)}
machine=${4:-}
read -r -a emulator <<<"${5:-}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "package: $*" >&2; exit 1; }

runExamples() {  # bin-dir
  for program in patio journals; do
    got=$("${emulator[@]}" "$1/$program" < "$source/examples/$program.in")
    [ "$got" = "$(cat "$source/examples/$program.out")" ] || fail "$1/$program printed '$got'"
  done
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
runExamples "$scratch/prefix/bin"
for page in patio journals; do
  file="$scratch/prefix/share/man/man1/$page.1"
  [ -f "$file" ] || fail "no man page $file"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q '^EXIT STATUS' || fail "man $page renders no EXIT STATUS"
done

(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(find "$scratch/deb" -maxdepth 1 -name '*.deb' | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "$(basename "$deb") is for $(dpkg-deb -f "$deb" Architecture), not $arch"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/patio ./usr/bin/journals ./usr/share/man/man1/patio.1 ./usr/share/man/man1/journals.1; do
  grep -q " $path\$" <<<"$contents" || fail "$path missing from $(basename "$deb")"
done
dpkg-deb -x "$deb" "$scratch/root"
if [ -n "$machine" ]; then
  for program in patio journals; do
    got=$(readelf -h "$scratch/root/usr/bin/$program" | sed -n 's/^ *Machine: *//p')
    [ "$got" = "$machine" ] || fail "usr/bin/$program is built for $got, not $machine"
  done
fi
runExamples "$scratch/root/usr/bin"
echo "package: $(basename "$deb") ($arch${machine:+, $machine}) installs and runs"
