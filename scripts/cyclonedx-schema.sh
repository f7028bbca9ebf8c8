#!/usr/bin/env bash
# CycloneDX's JSON schemas, as the CycloneDX project ships them in its JavaScript library
# on the npm registry, for validating the release's bill of materials offline
# (packaging/sbom.py check). The package is pinned by version and checked against its
# integrity hash before it is unpacked; once fetched into FOLDER (build-release/schema by
# default) it is used from there without the network.
# Usage: scripts/cyclonedx-schema.sh [FOLDER]   prints the folder of the schema files
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
folder=${1:-$root/build-release/schema}
package=@cyclonedx/cyclonedx-library
version=10.3.0
integrity=sha512-RIT28sp1U0PCHaaeF3yNRwk6Jig/XJ8UsYAVOMYaHQ+0VVOvsjcp0PTWQFLUqJFF8XMud+Kdq6G+wtDAh+QJFA==
tarball="$folder/cyclonedx-cyclonedx-library-$version.tgz"
schemas="$folder/$version"

matches() { [ -f "$1" ] && [ "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)" = "$integrity" ]; }

mkdir -p "$folder"
if ! matches "$tarball"; then
    command -v npm >/dev/null || { echo "cyclonedx-schema: npm is needed to fetch $package" >&2; exit 1; }
    rm -rf "$tarball" "$schemas"
    (cd "$folder" && npm pack --silent "$package@$version" >/dev/null)
    matches "$tarball" || { echo "cyclonedx-schema: $tarball is not $package@$version" >&2; exit 1; }
fi
if [ ! -f "$schemas/bom-1.6.SNAPSHOT.schema.json" ]; then
    mkdir -p "$schemas"
    tar -xzf "$tarball" -C "$schemas" --strip-components=3 package/res/schema
fi
echo "$schemas"
