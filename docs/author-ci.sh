#!/usr/bin/env bash
# An author's CI, from the game's install folder before and after the update
# to a signed and tested UPDATE.EXE:
#
#   docs/author-ci.sh OLD NEW VERSION CERT.pem KEY.pem OUT.EXE
#
# fa2 diff writes the update (and replays it over a copy of OLD for every
# install variant), lint --strict lets no finding through, build makes the
# program and has osslsigncode sign it (checking what it signed), and fa2
# test checks the signed file; its
# JSON document is kept as OUT.EXE.test.json. Any step that fails stops the
# script with its exit code, and OUT.EXE is written only at the end.
#
# Set SOURCE_DATE_EPOCH (say, to the commit's time) for the same bytes from
# every checkout. FA2 names the fa2 to run (default: fa2 on PATH), STUB the
# UPDATE-STUB.EXE (default: the one fa2 finds beside itself).
set -euo pipefail
if (($# != 6)); then
    echo "usage: $0 OLD NEW VERSION CERT.pem KEY.pem OUT.EXE" >&2
    exit 2
fi
old=$1 new=$2 version=$3 cert=$4 key=$5 out=$6
fa2=${FA2:-fa2}
stub=()
[[ -n ${STUB:-} ]] && stub=(--stub "$STUB")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$fa2" diff "$old" "$new" "$work/update" --version-label "$version" --verify
"$fa2" lint "$work/update" --setup "$new/SETUP.INI" --strict
"$fa2" build "$work/SIGNED.EXE" "$work/update" "${stub[@]}" --sign-command \
    "osslsigncode sign -certs '$cert' -key '$key' -in {in} -out {out} >/dev/null"
"$fa2" test "$work/SIGNED.EXE" --json >"$work/test.json"
mv "$work/test.json" "$out.test.json"
mv "$work/SIGNED.EXE" "$out"
