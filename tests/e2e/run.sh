#!/usr/bin/env bash
# Runs UPDATE.EXE under Wine through every scenario in scenarios/ (or those
# named on the command line; "conformance" names the conformance check of
# the Win32 layer, "fa2-exe" the checks of fa2.exe) and ends with
# "e2e: N passed, N failed, N skipped".
#
# Every scenario runs in a Wine prefix like a Japanese Windows (ja_JP.UTF-8:
# code page 932, IPA Gothic); those with the line "every-locale" run again
# in an English (en_US.UTF-8: code page 1252) and a Chinese one (zh_CN.UTF-8:
# code page 936), where the program must show the same texts. Each locale has
# a prefix of its own, made once and kept (build/e2e/prefix-ARCH-LOCALE).
# A scenario lays out the install folder, the CD-ROM drives and the package,
# and hands its steps to the driver (driver.cpp), which plays the user and
# reads every text through the wide calls. Screenshots of every page and
# box: build/e2e/shots/<locale>/<scenario>/. In the other locales the checks
# are those that must hold whatever the ANSI code page: the conformance
# families "profile-bytes" and "cp932", and fa2.exe's console output.
#
# The Windows programs come from build/win32 where the host runs 32-bit code,
# else from build/win64 (the same sources for 64-bit Windows), fa2.exe among
# them; the Linux fa2 from build/native. E2E_FRESH=1 makes new prefixes;
# E2E_KEEP=1 leaves Xvfb and the last prefix's server running;
# E2E_LOCALES="ja_JP en_US" runs only those locales.
#
# The scenarios that mount a small tmpfs volume (set-up lines small-drive and
# small-folder) need root for mount; run by another user they are skipped,
# each with its reason, and counted as skipped.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/e2e
work=$root/build/e2e
fa2=$root/build/native/tools/fa2/fa2

# shellcheck source=scripts/lib/wine-arch.sh
source "$root/scripts/lib/wine-arch.sh"
arch=$wine_arch loader=$wine_loader
windows=$root/build/$arch
stub=$windows/updater/UPDATE-STUB.EXE
driver=$windows/tests/e2e/driver.exe
echo "e2e: Wine runs the $arch build ($loader)"

# Named scenarios (and the checks "conformance" and "fa2-exe") run alone;
# the whole set also runs the conformance, UPDATE.EXE, signing and fa2.exe
# checks.
checks=()
scenarios=()
if (($#)); then
    for n in "$@"; do
        case $n in
        conformance) checks+=(conformance) ;;
        fa2-exe) checks+=(fa2-exe fa2-console) ;;
        */*.txt) scenarios+=("$n") ;; # a scenario file elsewhere (scripts/bench-largest.sh)
        *) scenarios+=("$here/scenarios/$n.txt") ;;
        esac
    done
else
    checks=(conformance update-exe signing fa2-exe fa2-console)
    scenarios=("$here"/scenarios/*.txt)
fi

# The locales, each with the ANSI code page it must give.
all_locales=(ja_JP.UTF-8 en_US.UTF-8 zh_CN.UTF-8)
declare -A code_page=([ja_JP.UTF-8]=932 [en_US.UTF-8]=1252 [zh_CN.UTF-8]=936)
locales=()
for locale in "${all_locales[@]}"; do
    if [[ -z ${E2E_LOCALES:-} || " $E2E_LOCALES " == *" ${locale%%.*} "* ]]; then
        locales+=("$locale")
    fi
done
home_locale=ja_JP.UTF-8

# The conformance check alone needs only its own two programs and the
# driver, which tells the code page.
needs_programs=1
[[ $* == conformance ]] && needs_programs=
for needed in "$driver" ${needs_programs:+"$stub" "$fa2"}; do
    if [[ ! -f $needed ]]; then
        echo "e2e: $needed is missing (build the native and $arch presets first)"
        echo "e2e: 0 passed, 1 failed, 0 skipped"
        exit 1
    fi
done

# Why a scenario cannot run as this user, or nothing when it can: mounting
# the small tmpfs volume (its little free space is what the scenario tests)
# needs root.
root_reason() {
    local file=$1 line
    ((EUID == 0)) && return
    line=$(grep -m1 -E '^[[:space:]]*small-(drive|folder)[[:space:]]' "$file" 2>/dev/null)
    if [[ -n $line ]]; then
        echo "needs root: its set-up \"$(xargs <<<"$line")\" mounts a small tmpfs volume" \
            "(mount needs root)"
    fi
}
if ((EUID != 0)); then
    held_back=()
    for scenario in "${scenarios[@]}"; do
        [[ -n $(root_reason "$scenario") ]] && held_back+=("$(basename "$scenario" .txt)")
    done
    if ((${#held_back[@]})); then
        skipping=" and are skipped: ${held_back[*]}"
    else
        skipping="; none of them is to run here"
    fi
    echo "e2e: not running as root (uid $EUID): the scenarios that mount a small tmpfs" \
        "volume for too little free space (set-up small-drive or small-folder) need root" \
        "for mount$skipping"
fi

export WINEARCH=$arch WINEDEBUG=-all
server=/usr/lib/wine/wineserver
small=$work/small-drive
mkdir -p "$work"

# Windows path of a host path, through drive Z:.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

cleanup() {
    if mountpoint -q "$small" 2>/dev/null; then
        umount "$small"
    fi
    if [[ -z ${E2E_KEEP:-} ]]; then
        [[ -n ${WINEPREFIX:-} ]] && "$server" -k 2>/dev/null
        [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null
    fi
}
trap cleanup EXIT

# ---- Display ---------------------------------------------------------------
if [[ -z ${E2E_DISPLAY:-} ]]; then
    for n in $(seq 90 120); do
        [[ -e /tmp/.X$n-lock ]] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
else
    export DISPLAY=$E2E_DISPLAY
fi

# ---- Prefixes ----------------------------------------------------------------
# One prefix a locale, made once: Wine keeps a prefix's fonts and locale
# settings for the code page it was last started in. Wine draws the captions
# itself (there is no window manager); E: and F: are CD-ROM drives whose
# discs each scenario chooses. The Japanese font faces that the dialog and
# the system's links name (MS PGothic, MS UI Gothic, ...) are IPA Gothic, as
# a Windows of any language has Japanese fonts to show Japanese text with.
# A prefix made by an older run.sh (another marker) is made again.
prefix_marker="e2e prefix 2: CD-ROM drives E: F:, Japanese faces as IPA Gothic"
enter_locale() {
    locale=$1 tag=${1%%.*}
    export LANG=$locale LC_ALL=$locale WINEPREFIX=$work/prefix-$arch-$tag
    if [[ -n ${E2E_FRESH:-} || $(cat "$WINEPREFIX/.e2e-ready" 2>/dev/null) != "$prefix_marker" ]]; then
        echo "e2e: creating the $arch prefix $WINEPREFIX"
        rm -rf "$WINEPREFIX"
        "$loader" wineboot -i >/dev/null 2>&1
        # Version 5 files are UTF-16 (the face names are Japanese).
        {
            printf '\xff\xfe'
            iconv -f UTF-8 -t UTF-16LE <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"e:"="cdrom"
"f:"="cdrom"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ Ｐゴシック"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS PGothic"="IPAPGothic"
"MS Gothic"="IPAGothic"
"MS UI Gothic"="IPAPGothic"
REG
        } >"$work/prefix.reg"
        "$loader" regedit /S "$(winpath "$work/prefix.reg")" >/dev/null 2>&1
        # Wine's mount manager learns its drives when it starts: E: and F:
        # must exist by then, or they never count as CD-ROM drives in this
        # session.
        mkdir -p "$work/discs/empty"
        local d
        for d in e f; do
            ln -sfn "$work/discs/empty" "$WINEPREFIX/dosdevices/$d:"
        done
        "$server" -w
        echo "$prefix_marker" >"$WINEPREFIX/.e2e-ready"
    fi
    "$server" -p
    drive_c=$WINEPREFIX/drive_c
}

leave_locale() {
    "$server" -k 2>/dev/null
    "$server" -w 2>/dev/null
}

# The locale gives the ANSI code page it stands for: without the locale on
# the host, Wine falls back to 1252, and a run in "zh_CN" would prove nothing.
check_code_page() {
    local expected=${code_page[$locale]} seen
    seen=$("$loader" "$driver" code-page 2>/dev/null | tr -d '\r')
    if [[ $seen != "$expected" ]]; then
        echo "FAIL code-page ($tag): expected ANSI code page $expected, Wine gives" \
            "\"${seen:-nothing}\" (is the locale $locale generated? scripts/install-deps.sh)"
        return 1
    fi
    echo "ok   code-page ($tag: $seen)"
}

# ---- Packages ----------------------------------------------------------------
# Every scenario's program is made as a package author makes it: fa2 build
# from a folder and the stub. "demo" is demo/update as it stands; any other
# name is demo/update's files, replaced or joined by those in packages/NAME
# (INI files there are UTF-8 and stored as code page 932 with CR LF, every
# member with the time 2001-02-03T04:05:06Z). A package that is wrong on
# purpose is built with "lint-errors": fa2 build then lets its lint errors
# through and prints them.
package_program() {
    local name=$1 lint=${2:-} source out=$work/packages/$1.EXE
    mkdir -p "$work/packages"
    if [[ $name == demo ]]; then
        source=$root/demo/update
    else
        source=$work/packages/$name
        rm -rf "$source" && mkdir -p "$source"
        cp "$root"/demo/update/* "$source/"
        local f
        for f in "$here/packages/$name"/*; do
            if [[ $f == *.INI ]]; then
                sed 's/$/\r/' "$f" | iconv -f UTF-8 -t CP932 >"$source/$(basename "$f")"
            else
                cp "$f" "$source/"
            fi
        done
        local generated words
        for generated in "${generated_members[@]}"; do
            read -r -a words <<<"$generated"
            generate_file "$source/${words[0]}" "${words[@]:1}" || return 1
        done
        touch -d '2001-02-03 04:05:06 UTC' "$source"/*
    fi
    local allow=()
    [[ $lint == lint-errors ]] && allow=(--allow-lint-errors)
    "$fa2" build "$out" "$source" --stub "$stub" --store '*.PAK' "${allow[@]}" \
        >"$work/packages/$name.log" 2>&1 || return 1
    echo "$out"
}

# The program made from two versions of the game by the author's CI script
# (docs/author-ci.sh: fa2 diff and its replay, lint --strict, build, signing,
# test --json): OLD is demo/game, NEW is demo/game with the files of
# packages/NAME over it. NEW stays in $work/diff/NAME/NEW for the scenario's
# checks (@WORK@\diff\NAME\NEW).
diff_program() {
    local name=$1 dir=$work/diff/$1 out=$work/packages/$1.EXE keys
    rm -rf "$dir" && mkdir -p "$dir/NEW" "$work/packages"
    cp "$root"/demo/game/* "$dir/NEW/"
    cp "$here/packages/$name"/* "$dir/NEW/"
    keys=$(signing_key) || return 1
    FA2=$fa2 STUB=$stub "$root/docs/author-ci.sh" "$root/demo/game" "$dir/NEW" 1.02 \
        "$keys/cert.pem" "$keys/key.pem" "$out" >"$work/packages/$name.log" 2>&1 || return 1
    grep -q '"ok":true' "$out.test.json" || return 1
    echo "$out"
}

# A throwaway code-signing certificate, made once per run.
signing_key() {
    local dir=$work/signing
    if [[ ! -f $dir/cert.pem ]]; then
        mkdir -p "$dir"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=fa2 e2e test signer" \
            -addext "extendedKeyUsage=codeSigning" \
            -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1 || return 1
    fi
    echo "$dir"
}

# Signs program into signed, as the last step of making it.
sign_program() {
    local program=$1 signed=$2 dir
    dir=$(signing_key) || return 1
    rm -f "$signed"
    osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" -n "STARLIGHT update" \
        -in "$program" -out "$signed" >/dev/null 2>&1
}

# A file of size bytes (a number with an optional k or M) of one kind:
#   text    one line of text repeated (the default): it compresses well and
#           a cut-off copy never equals it
#   lines   numbered lines of text, which compress as a script or a table does
#   random  bytes that do not compress, the same on every run (AES-CTR of
#           zeros under a key made from the file's name)
generate_file() {
    local path=$1 size=$2 kind=${3:-text}
    size=${size/%k/*1024}
    size=${size/%M/*1048576}
    case $kind in
    text) yes 'STARLIGHT generated member data 0123456789' | head -c $((size)) >"$path" ;;
    lines)
        seq -f '%09.0f STARLIGHT line: the lantern is lit at the east gate' 1 $((size / 40 + 1)) |
            head -c $((size)) >"$path"
        ;;
    random)
        openssl enc -aes-128-ctr -nosalt -pbkdf2 -pass "pass:$(basename "$path")" </dev/zero 2>/dev/null |
            head -c $((size)) >"$path"
        ;;
    *)
        echo "package-file: no kind $kind (text, lines or random)" >&2
        return 1
        ;;
    esac
    (($(stat -c %s "$path") == size))
}

# Damages the package inside program, in place:
#   damage-package [anywhere]          flips one byte in the middle
#   damage-package member NAME         zeroes the first control word of the
#                                      compressed member NAME's block
#   damage-package directory           zeroes the first control word of the
#                                      compressed directory
# Either way a block that begins with a match (or ends at once) cannot decode
# to its size. With "keep-record" last, the integrity record "UPDATE" 103 is
# recomputed over the damaged package, as a faulty builder would write it,
# so that the damage reaches the package readers. Member offsets come from
# the header and fa2 list (stored sizes in directory order).
damage_package() {
    local program=$1 where=anywhere name='' keep=''
    shift
    if (($#)) && [[ $1 != keep-record ]]; then
        where=$1
        shift
    fi
    if [[ $where == member ]]; then
        name=${1:-}
        shift || true
    fi
    if [[ ${1:-} == keep-record ]]; then
        keep=1
        shift
    fi
    if (($#)) || [[ ! $where =~ ^(anywhere|member|directory)$ ]] ||
        [[ $where == member && -z $name ]]; then
        echo "damage-package: use [anywhere | member NAME | directory] [keep-record]" >&2
        return 1
    fi
    local listing
    listing=$("$fa2" list "$program") || return 1
    /usr/bin/python3 - "$program" "$where" "$name" "$keep" "$listing" <<'PY'
import struct, sys, zlib, pefile
path, where, name, keep, listing = sys.argv[1:]

def resource(pe, number):
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if str(kind.name) == "UPDATE":
            for entry in kind.directory.entries:
                if entry.id == number:
                    data = entry.directory.entries[0].data.struct
                    return pe.get_offset_from_rva(data.OffsetToData), data.Size
    sys.exit(f"damage-package: {path} has no resource UPDATE {number}")

pe = pefile.PE(path)
start, size = resource(pe, 102)
record = resource(pe, 103)[0] if keep else None
pe.close()
with open(path, "r+b") as f:
    f.seek(start)
    package = bytearray(f.read(size))
    _, flags, directory, count = struct.unpack_from("<4I", package)
    if where == "anywhere":
        package[size // 2] ^= 0x01
    elif where == "directory":
        if not flags & 1:
            sys.exit("damage-package: the directory is stored plain")
        package[directory:directory + 4] = bytes(4)
    else:
        offset, found = 16, None
        for line in listing.splitlines():
            member, _, stored, method = line.split("\t")[:4]
            if member.upper() == name.upper() and found is None:
                found = (offset, method)
            offset += (int(stored) + 15) & ~15
        if offset != directory or len(listing.splitlines()) != count:
            sys.exit("damage-package: fa2 list does not match the package's header")
        if found is None or found[1] != "compressed":
            sys.exit(f"damage-package: no compressed member {name}")
        package[found[0]:found[0] + 4] = bytes(4)
    f.seek(start)
    f.write(package)
    if record is not None:
        f.seek(record)
        f.write(struct.pack("<I", zlib.crc32(package)))
if record is not None:
    # The faulty builder's image is otherwise sound: its PE checksum fits.
    pe = pefile.PE(path)
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    image = pe.write()
    pe.close()
    with open(path, "wb") as f:
        f.write(image)
PY
}

# ---- Scenario set-up ---------------------------------------------------------
install_dir=
generated_members=()
reset_machine() {
    rm -rf "$drive_c/Games"
    if mountpoint -q "$small"; then
        umount "$small"
    fi
    rm -rf "$WINEPREFIX/dosdevices/d:" "$work/roomy-drive"
    local d
    for d in e f; do
        mkdir -p "$work/discs/empty"
        ln -sfn "$work/discs/empty" "$WINEPREFIX/dosdevices/$d:"
    done
    install_dir=$drive_c/Games/Starlight
}

# Runs one set-up line; prints nothing and returns 1 for a driver step.
setup_line() {
    local verb=$1
    shift
    case $verb in
    package) scenario_program=$(package_program "$@") || return 2 ;;
    diff-package) scenario_program=$(diff_program "$@") || return 2 ;;
    sign)
        sign_program "$scenario_program" "${scenario_program%.EXE}-SIGNED.EXE" || return 2
        scenario_program=${scenario_program%.EXE}-SIGNED.EXE
        ;;
    damage-package) damage_package "$scenario_program" "$@" || return 2 ;;
    package-file)
        # package-file NAME SIZE [KIND], before the package line: a
        # generated member (generate_file), so that nothing large is
        # committed.
        generated_members+=("$*")
        ;;
    small-folder)
        # A small volume mounted as the install folder of a roomy drive D:
        # (as an NTFS mount point): the free space that the program reads
        # for the drive is not the folder's, so a write can fill the folder.
        mkdir -p "$small" "$work/roomy-drive"
        mount -t tmpfs -o "size=$1" tmpfs "$small" || return 2
        ln -sfn "$small" "$work/roomy-drive/Starlight"
        ln -sfn "$work/roomy-drive" "$WINEPREFIX/dosdevices/d:"
        install_dir=$small
        ;;
    small-drive)
        mkdir -p "$small"
        mount -t tmpfs -o "size=$1" tmpfs "$small" || return 2
        ln -sfn "$small" "$WINEPREFIX/dosdevices/d:"
        install_dir=$small/Starlight
        ;;
    install)
        mkdir -p "$install_dir"
        cp "$root"/demo/game/* "$install_dir/"
        ;;
    install-file)
        if [[ $1 == *.INI ]]; then
            sed 's/$/\r/' "$here/files/$1" | iconv -f UTF-8 -t CP932 >"$install_dir/${2:-$1}"
        else
            cp "$here/files/$1" "$install_dir/${2:-$1}"
        fi
        ;;
    remove-file) rm -rf "${install_dir:?}/$1" ;;
    make-folder) mkdir -p "$install_dir/$1" ;;
    shortage-page)
        # The page shows the shortfall against what the small drive has free.
        local free
        free=$(df -B1 --output=avail "$small" | tail -n1 | tr -d ' ')
        echo "expect-page \"ディスク容量が足りません。{CR}D: ドライブに $(($1 - free)) バイトの空き容量が必要です\"" >>"$steps"
        ;;
    disc) ln -sfn "$here/discs/$2" "$WINEPREFIX/dosdevices/${1,,}:" ;;
    every-locale) ;; # read by the locale loop
    *) return 1 ;;
    esac
}

# The scenario runs in every locale, not only in the Japanese one.
every_locale() {
    grep -qE '^[[:space:]]*every-locale[[:space:]]*$' "$1" 2>/dev/null
}

run_scenario() {
    local file=$1 name shots steps line
    name="$(basename "$file" .txt) ($tag)"
    if [[ ! -f $file ]]; then
        echo "FAIL $name: there is no scenario $file"
        return 1
    fi
    shots=$work/shots/$tag/$(basename "$file" .txt)
    steps=$work/steps/$tag/$(basename "$file" .txt).txt
    rm -rf "$shots" && mkdir -p "$shots" "$work/steps/$tag"
    reset_machine
    scenario_program=$(package_program demo) || {
        echo "FAIL $name: fa2 build of the demo failed"
        sed 's/^/     /' "$work/packages/demo.log"
        return 1
    }
    : >"$steps"
    generated_members=()
    while IFS= read -r line || [[ -n $line ]]; do
        local words
        read -r -a words <<<"$line"
        if ((${#words[@]} == 0)) || [[ ${words[0]} == \#* ]]; then
            continue
        fi
        # {SHORTFALL:N} in a line: what the small drive (small-drive or
        # small-folder) lacks, at this line, for N bytes.
        if [[ $line =~ \{SHORTFALL:([0-9]+)\} ]]; then
            local free
            free=$(df -B1 --output=avail "$small" | tail -n1 | tr -d ' ')
            line=${line//"${BASH_REMATCH[0]}"/$((BASH_REMATCH[1] - free))}
            read -r -a words <<<"$line"
        fi
        setup_line "${words[@]}"
        case $? in
        0) ;;
        1) echo "$line" >>"$steps" ;;
        *)
            echo "FAIL $name: set-up \"$line\" failed"
            return 1
            ;;
        esac
    done < <(sed -e "s|@ROOT@|$(winpath "$root" | sed 's/\\/\\\\/g')|g" \
        -e "s|@WORK@|$(winpath "$work" | sed 's/\\/\\\\/g')|g" "$file")
    if [[ ! -s $steps ]]; then
        echo "FAIL $name: the scenario has no steps for the driver"
        return 1
    fi

    local log=${steps%.txt}.log status
    "$loader" "$driver" run "$(winpath "$steps")" "$(winpath "$scenario_program")" \
        "$(winpath "$shots")" >"$log" 2>&1
    status=$?
    for bmp in "$shots"/*.bmp; do
        [[ -f $bmp ]] && convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
    done
    if ((status == 0)); then
        echo "ok   $name"
        return 0
    fi
    echo "FAIL $name"
    sed 's/^/     /' "$log"
    echo "     screenshots: $shots"
    return 1
}

# UPDATE.EXE itself: PE32 for i386, GUI subsystem, and with the runtime
# linked in it imports only DLLs that every Windows has.
check_update_exe() {
    local exe=$root/build/win32/updater/UPDATE.EXE headers dlls bad
    if [[ ! -f $exe ]]; then
        echo "FAIL update-exe: $exe is missing"
        return 1
    fi
    headers=$(LC_ALL=C i686-w64-mingw32-objdump -p "$exe")
    dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print toupper($3)}' | sort -u | tr '\n' ' ')
    bad=$(tr ' ' '\n' <<<"$dlls" |
        grep -vxE 'KERNEL32.DLL|USER32.DLL|SHELL32.DLL|OLE32.DLL|ADVAPI32.DLL|MSVCRT.DLL|GDI32.DLL|')
    if ! grep -q 'file format pei-i386' <<<"$headers" ||
        ! grep -qE '^Magic[[:space:]]+010b' <<<"$headers" ||
        ! grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || [[ -n $bad ]]; then
        echo "FAIL update-exe: expected PE32 i386, GUI subsystem, system DLLs only; imports: $dlls"
        return 1
    fi
    echo "ok   update-exe (PE32 i386 GUI; imports $dlls)"
}

# The conformance tables (conformance/): every call family of the Win32
# layer, run natively over the posix layer and by the Windows build under
# Wine. The lines must agree, except for the cases listed with their reason
# in conformance/accepted-differences.txt; any other difference fails the
# check and is printed with both sides. In the other locales only the
# families named (those that hold whatever the ANSI code page) run.
check_conformance() {
    local native=$root/build/native/tests/e2e/conformance/conformance
    local probe=$windows/tests/e2e/conformance/conformance.exe
    local accepted=$here/conformance/accepted-differences.txt
    local out=$work/conformance-$tag
    if [[ ! -x $native || ! -f $probe ]]; then
        echo "FAIL conformance ($tag): $native or $probe is missing"
        return 1
    fi
    "$native" "$@" >"$out-native.txt" 2>"$out-native.err" || {
        echo "FAIL conformance ($tag): the native run failed"
        sed 's/^/     /' "$out-native.err"
        return 1
    }
    # Output to a file: Wine's helper processes keep a captured pipe open.
    "$loader" "$probe" "$@" >"$out-wine.raw" 2>"$out-wine.err"
    tr -d '\r' <"$out-wine.raw" >"$out-wine.txt"
    if [[ ! -s $out-wine.txt ]]; then
        echo "FAIL conformance ($tag): the Wine run printed nothing ($arch)"
        sed 's/^/     /' "$out-wine.err"
        return 1
    fi
    local report
    report=$(awk -F'\t' -v accepted="$accepted" '
        BEGIN {
            while ((getline line < accepted) > 0) {
                if (line ~ /^[[:space:]]*(#|$)/) continue
                split(line, words, /[[:space:]]+/)
                listed[words[1]] = 1
            }
        }
        FNR == NR { wine[$1] = $2; order[++count] = $1; next }
        { native[$1] = $2; if (!($1 in wine)) order[++count] = $1 }
        END {
            agree = 0; known = 0; bad = 0
            for (i = 1; i <= count; i++) {
                name = order[i]
                w = (name in wine) ? wine[name] : "<no line>"
                n = (name in native) ? native[name] : "<no line>"
                if (w == n) {
                    agree++
                    if (name in listed) print "     note: " name " is listed but agrees"
                } else if (name in listed) {
                    known++
                } else {
                    bad++
                    print "     " name
                    print "       Wine:        " w
                    print "       posix layer: " n
                }
            }
            print "SUMMARY " agree " " known " " bad
        }' "$out-wine.txt" "$out-native.txt")
    local summary agree known bad
    summary=$(grep '^SUMMARY ' <<<"$report")
    read -r _ agree known bad <<<"$summary"
    grep -v '^SUMMARY ' <<<"$report"
    local families="every family" named="$*"
    (($#)) && families=${named// /, }
    if ((bad != 0)); then
        echo "FAIL conformance ($tag, $families: $bad cases differ, $agree agree," \
            "$known listed; Wine $arch)"
        return 1
    fi
    echo "ok   conformance ($tag, $families: $agree cases agree, $known listed)"
}

# Signing comes last: a built UPDATE.EXE signed with osslsigncode verifies,
# and fa2 still lists and tests it (the scenario 19-signed runs it).
check_signing() {
    local program signed=$work/packages/check-SIGNED.EXE dir tested
    if ! program=$(package_program demo) || ! sign_program "$program" "$signed" ||
        ! dir=$(signing_key); then
        echo "FAIL signing: the demo could not be built and signed"
        return 1
    fi
    if ! osslsigncode verify -CAfile "$dir/cert.pem" -in "$signed" >"$work/signing/verify.log" 2>&1; then
        echo "FAIL signing: osslsigncode does not verify the signed program"
        sed 's/^/     /' "$work/signing/verify.log"
        return 1
    fi
    if ! "$fa2" list "$signed" >/dev/null || ! tested=$("$fa2" test "$signed" 2>&1) ||
        ! grep -q 'an Authenticode signature is attached' <<<"$tested"; then
        echo "FAIL signing: fa2 does not read the signed program"
        # shellcheck disable=SC2001 # each of its lines indented
        sed 's/^/     /' <<<"$tested"
        return 1
    fi
    echo "ok   signing (signed, verified, listed and tested by fa2)"
}

# fa2.exe, the Windows build of the tool, under Wine: from the same folder
# and stub it builds the same bytes as the Linux fa2 (member times, order,
# compression, lint and the image all agree), and it lists and tests what it
# built as the Linux fa2 does.
check_fa2_exe() {
    local exe=$windows/updater/fa2.exe dir=$work/fa2-exe
    local name source linux wine offset size listed sizes=()
    if [[ ! -f $exe ]]; then
        echo "FAIL fa2-exe: $exe is missing"
        return 1
    fi
    rm -rf "$dir" && mkdir -p "$dir/japanese"
    # The demo as it stands, and the demo with a member named in Japanese.
    cp "$root"/demo/update/* "$dir/japanese/"
    printf 'data\r\n' >"$dir/japanese/表示.DAT"
    for name in demo japanese; do
        source=$dir/$name
        [[ $name == demo ]] && source=$root/demo/update
        linux=$dir/$name-linux.EXE wine=$dir/$name-wine.EXE
        if ! "$fa2" build "$linux" "$source" --stub "$stub" --store '*.PAK' \
            >"$dir/$name-linux-build.log" 2>&1; then
            echo "FAIL fa2-exe: the Linux fa2 build of $name failed"
            sed 's/^/     /' "$dir/$name-linux-build.log"
            return 1
        fi
        # Output to files: Wine's helper processes keep a captured pipe open.
        if ! "$loader" "$exe" build "$(winpath "$wine")" "$(winpath "$source")" \
            --stub "$(winpath "$stub")" --store '*.PAK' >"$dir/$name-wine-build.log" 2>&1; then
            echo "FAIL fa2-exe: fa2.exe build of $name under Wine failed ($arch)"
            sed 's/^/     /' "$dir/$name-wine-build.log"
            return 1
        fi
        if ! cmp -s "$linux" "$wine"; then
            offset=$(cmp -l "$linux" "$wine" 2>/dev/null | awk 'NR == 1 { print $1 - 1 }')
            if [[ -z $offset ]]; then
                # One is a prefix of the other: they part where the shorter ends.
                offset=$(stat -c %s "$linux" "$wine" | sort -n | head -1)
            fi
            echo "FAIL fa2-exe: for $name, fa2.exe's output differs from the Linux fa2's at" \
                "offset $offset ($(stat -c %s "$linux") and $(stat -c %s "$wine") bytes)"
            return 1
        fi
        sizes+=("$name $(stat -c %s "$wine")")
        "$fa2" list "$linux" >"$dir/$name-linux-list.txt" 2>&1
        "$loader" "$exe" list "$(winpath "$wine")" >"$dir/$name-wine-list.raw" 2>&1
        tr -d '\r' <"$dir/$name-wine-list.raw" >"$dir/$name-wine-list.txt"
        if ! diff -u "$dir/$name-linux-list.txt" "$dir/$name-wine-list.txt" \
            >"$dir/$name-list.diff"; then
            echo "FAIL fa2-exe: fa2.exe list of $name differs from the Linux fa2's"
            sed 's/^/     /' "$dir/$name-list.diff"
            return 1
        fi
        if ! "$loader" "$exe" test "$(winpath "$wine")" >"$dir/$name-wine-test.raw" 2>&1; then
            echo "FAIL fa2-exe: fa2.exe test rejects the $name it built"
            sed 's/^/     /' "$dir/$name-wine-test.raw"
            return 1
        fi
    done
    listed=$(grep -c . "$dir/japanese-wine-list.txt")
    echo "ok   fa2-exe (Wine $arch: build gives the Linux fa2's bytes for ${sizes[0]}," \
        "${sizes[1]} bytes; list ($listed members) and test agree)"
}

# fa2.exe in a console: the driver runs it in a console of its own and
# reads back what the console shows. The member names of `list` and the
# findings of `lint`, Japanese both, must read as the Linux fa2 prints them,
# whatever the console's code page (the console turns a tab into blanks:
# runs of blanks are compared as one). Written to a file, fa2.exe's output
# is UTF-8 as the Linux fa2's (check_fa2_exe).
check_fa2_console() {
    local exe=$windows/updater/fa2.exe dir=$work/fa2-console/$tag command linux wine words
    if [[ ! -f $exe ]]; then
        echo "FAIL fa2-console ($tag): $exe is missing"
        return 1
    fi
    rm -rf "$dir" && mkdir -p "$dir/japanese"
    cp "$root"/demo/update/* "$dir/japanese/"
    printf 'data\r\n' >"$dir/japanese/表示.DAT"
    printf 'UpdateFile04=表示なし.DAT\r\n' | iconv -f UTF-8 -t CP932 >>"$dir/japanese/UPDATE.INI"
    if ! "$fa2" build "$dir/japanese.EXE" "$dir/japanese" --stub "$stub" --allow-lint-errors \
        >"$dir/build.log" 2>&1; then
        echo "FAIL fa2-console ($tag): the Linux fa2 cannot build the package"
        sed 's/^/     /' "$dir/build.log"
        return 1
    fi
    for command in "list japanese.EXE" "lint japanese.EXE"; do
        read -r -a words <<<"$command"
        linux=$(cd "$dir" && "$fa2" "${words[@]}" 2>&1 | tr -s ' \t' ' ')
        (cd "$dir" && "$loader" "$driver" console screen.txt "$(winpath "$exe")" "${words[@]}" \
            >/dev/null 2>&1)
        wine=$(tr -s ' \t' ' ' <"$dir/screen.txt")
        if [[ $wine != "$linux" ]]; then
            echo "FAIL fa2-console ($tag): fa2.exe $command in a console (code page" \
                "${code_page[$locale]}) differs from the Linux fa2's output"
            diff <(echo "$linux") <(echo "$wine") | sed 's/^/     /'
            return 1
        fi
    done
    echo "ok   fa2-console ($tag: list and lint in a console read as the Linux fa2's)"
}

passed=0
failed=0
skipped=0
count() {
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
}
for locale in "${locales[@]}"; do
    tag=${locale%%.*}
    todo_checks=()
    todo_scenarios=()
    for check in "${checks[@]}"; do
        if [[ $locale == "$home_locale" || $check == conformance || $check == fa2-console ]]; then
            todo_checks+=("$check")
        fi
    done
    for scenario in "${scenarios[@]}"; do
        if [[ $locale == "$home_locale" ]] || every_locale "$scenario"; then
            todo_scenarios+=("$scenario")
        fi
    done
    if ((${#todo_checks[@]} + ${#todo_scenarios[@]} == 0)); then
        continue
    fi
    started=$SECONDS
    echo "e2e: $locale (ANSI code page ${code_page[$locale]})"
    enter_locale "$locale"
    count check_code_page
    for check in "${todo_checks[@]}"; do
        case $check in
        conformance)
            if [[ $locale == "$home_locale" ]]; then
                count check_conformance
            else
                count check_conformance profile-bytes cp932
            fi
            ;;
        update-exe) count check_update_exe ;;
        signing) count check_signing ;;
        fa2-exe) count check_fa2_exe ;;
        fa2-console) count check_fa2_console ;;
        esac
    done
    for scenario in "${todo_scenarios[@]}"; do
        reason=$(root_reason "$scenario")
        if [[ -n $reason ]]; then
            echo "skip $(basename "$scenario" .txt) ($tag): $reason"
            skipped=$((skipped + 1))
            continue
        fi
        count run_scenario "$scenario"
    done
    leave_locale
    echo "e2e: $locale took $((SECONDS - started)) s"
done
echo "e2e: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
