#!/usr/bin/env bash
# Cuts a signed release of Ondaro for Linux: builds the release executable,
# signs it with minisign and writes the release manifest (latest.json).
# Upload the executable to --url and latest.json to the update endpoint.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: tools/release.sh --version X.Y.Z --url https://.../ondaro-X.Y.Z-linux-x86_64 --key SECRET_KEY [options]

  --version V          the release's semantic version; must equal the program's own
  --url URL            https address the executable will be downloaded from
  --key FILE           minisign secret key that signs the release
  --notes TEXT         release notes (optional)
  --endpoint URL       update endpoint built into the release
                       (https://<host>/ondaro/updates/latest.json)
  --public-key FILE    minisign public key file built into the release
  --executable FILE    sign this executable instead of building one
  --out DIR            where the files go (default: release/<version>)
TEXT
}

die() { echo "release.sh: $*" >&2; exit 1; }

version="" url="" key="" notes="" endpoint="" public_key="" executable="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="${2-}"; shift 2 ;;
    --url) url="${2-}"; shift 2 ;;
    --key) key="${2-}"; shift 2 ;;
    --notes) notes="${2-}"; shift 2 ;;
    --endpoint) endpoint="${2-}"; shift 2 ;;
    --public-key) public_key="${2-}"; shift 2 ;;
    --executable) executable="${2-}"; shift 2 ;;
    --out) out="${2-}"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; die "unknown option $1" ;;
  esac
done

root="$(cd "$(dirname "$0")/.." && pwd)"
number='(0|[1-9][0-9]*)'
identifier='[0-9A-Za-z-]+'
semver="^$number\.$number\.$number(-$identifier(\.$identifier)*)?(\+$identifier(\.$identifier)*)?$"
[ -n "$version" ] || { usage >&2; die "--version is required"; }
[[ "$version" =~ $semver ]] || die "\"$version\" is not a semantic version"
# Numeric pre-release parts may not have leading zeros either.
if [[ "$version" == *-* ]]; then
  pre="${version#*-}"; pre="${pre%%+*}"
  IFS=. read -ra parts <<<"$pre"
  for p in "${parts[@]}"; do [[ "$p" =~ ^0[0-9]+$ ]] && die "\"$version\" is not a semantic version"; done
fi
[[ "$url" =~ ^https://[^/]+/ ]] || die "--url must be an https address"
[ -f "$key" ] || die "--key must name a minisign secret key file"
command -v minisign >/dev/null || die "minisign is not installed (apt-get install minisign)"
platform="linux-$(uname -m)"
out="${out:-$root/release/$version}"

if [ -z "$executable" ]; then
  # The program must report the version it is published as, or it would be
  # offered its own release again after installing it.
  own=$(sed -n 's/^project(ondaro VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
  [ "$own" = "$version" ] || die "the program's version is $own (project() in CMakeLists.txt); set it to $version first"
  [[ "$endpoint" =~ ^https://[^/]+/ondaro/updates/latest\.json$ ]] ||
    die "--endpoint must be https://<host>/ondaro/updates/latest.json"
  [ -f "$public_key" ] || die "--public-key must name the minisign public key file"
  build="$root/build-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DONDARO_BUILD_TESTS=OFF -DONDARO_BUILD_BENCHMARKS=OFF \
    -DONDARO_UPDATE_ENDPOINT="$endpoint" -DONDARO_UPDATE_PUBLIC_KEY="$(base64 -w0 "$public_key")"
  cmake --build "$build" --target ondaro -j"$(nproc)"
  executable="$build/host/ondaro"
fi
[ -f "$executable" ] || die "no executable at $executable"

mkdir -p "$out"
artifact="$out/ondaro-$version-$platform"
cp "$executable" "$artifact"
chmod 755 "$artifact"
rm -f "$artifact.minisig"
minisign -S -s "$key" -m "$artifact" -x "$artifact.minisig" -t "ondaro $version $platform"
if [ -n "$public_key" ]; then
  minisign -V -q -p "$public_key" -m "$artifact" -x "$artifact.minisig" || die "the signature does not verify with $public_key"
fi

VERSION="$version" NOTES="$notes" URL="$url" PLATFORM="$platform" \
SIGNATURE="$(base64 -w0 "$artifact.minisig")" python3 - "$out/latest.json" <<'PY'
import datetime, json, os, sys
manifest = {
    "version": os.environ["VERSION"],
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {os.environ["PLATFORM"]: {"url": os.environ["URL"], "signature": os.environ["SIGNATURE"]}},
}
if os.environ["NOTES"]:
    manifest["notes"] = os.environ["NOTES"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(manifest, f, indent=2, ensure_ascii=False)
    f.write("\n")
PY

echo "Release $version for $platform:"
echo "  upload $artifact"
echo "      to $url"
echo "  then publish $out/latest.json at the update endpoint"
