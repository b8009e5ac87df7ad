#!/usr/bin/env bash
# Installs the build into a scratch prefix and packs it as a .deb, then runs
# both programs from each on the bundled examples and renders the man pages.
# The package must hold what Debian policy asks: the copyright file in the
# machine-readable format, the man pages and the changelog compressed with
# gzip -9n, and stripped programs; where lintian is installed, it must find
# no error and no warning. Given an architecture, the package must be of
# that Debian architecture and the programs in it of that ELF machine; given
# an emulator, the programs run in it.
# Given STRIPPED no, the programs keep their symbols, as every build but a
# Release one does: they are then not checked for a symbol table, and the
# package, which is not one to ship, is not linted.
#   tests/package.sh BUILD_DIR SOURCE_DIR [DEB_ARCH [ELF_MACHINE [EMULATOR [STRIPPED]]]]
set -euo pipefail
build=$1
source=$2
arch=${3:-$(dpkg --print-architecture)}
machine=${4:-}
read -r -a emulator <<<"${5:-}"
stripped=${6:-yes}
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
  file="$scratch/prefix/share/man/man1/$page.1.gz"
  [ -f "$file" ] || fail "no man page $file"
  if ! command -v man >/dev/null; then
    echo "package: man is missing (Debian package man-db): the man page $page.1 is not rendered"
    continue
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  rendered=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
  for section in OPTIONS 'EXIT STATUS'; do
    grep -qx "$section" <<<"$rendered" || fail "man $page renders no $section"
  done
done

(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(find "$scratch/deb" -maxdepth 1 -name '*.deb' | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "$(basename "$deb") is for $(dpkg-deb -f "$deb" Architecture), not $arch"
contents=$(dpkg-deb -c "$deb")
doc=./usr/share/doc/patio-journals
for path in ./usr/bin/patio ./usr/bin/journals ./usr/share/man/man1/patio.1.gz ./usr/share/man/man1/journals.1.gz \
  $doc/copyright $doc/changelog.gz ./usr/share/lintian/overrides/patio-journals; do
  grep -q " $path\$" <<<"$contents" || fail "$path missing from $(basename "$deb")"
done
dpkg-deb -x "$deb" "$scratch/root"

# The licence, in the machine-readable format, with the text of LICENSE.
copyright="$scratch/root/$doc/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$doc/copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "$doc/copyright names no Expat (MIT) licence"
licence=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /')
grep -qF -- "$licence" "$copyright" || fail "$doc/copyright does not hold the text of LICENSE"

# gzip -9n: the same bytes as the source compressed so, with no name or time.
for pair in usr/share/man/man1/patio.1.gz:man/patio.1 usr/share/man/man1/journals.1.gz:man/journals.1 \
  ${doc#./}/changelog.gz:packaging/changelog; do
  gz="$scratch/root/${pair%%:*}"
  cmp -s "$gz" <(gzip -9n -c "$source/${pair#*:}") || fail "${pair%%:*} is not ${pair#*:} compressed with gzip -9n"
done

# Stripped: no symbol table in either program.
if [ "$stripped" = yes ]; then
  for program in patio journals; do
    if readelf -S "$scratch/root/usr/bin/$program" | grep -q '\.symtab'; then fail "usr/bin/$program is not stripped"; fi
  done
fi

if [ "$stripped" != yes ]; then
  echo "package: a build that keeps its symbols makes no package to ship: not linted"
elif command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.log" || cat "$scratch/lintian.log")"
else
  echo "package: lintian is missing (Debian package lintian): the package is not linted"
fi
if [ -n "$machine" ]; then
  for program in patio journals; do
    got=$(readelf -h "$scratch/root/usr/bin/$program" | sed -n 's/^ *Machine: *//p')
    [ "$got" = "$machine" ] || fail "usr/bin/$program is built for $got, not $machine"
  done
fi
runExamples "$scratch/root/usr/bin"
echo "package: $(basename "$deb") ($arch${machine:+, $machine}) installs and runs"
