#!/usr/bin/env bash
# Builds the two installable copies of the GNOME Shell companion from its one body:
#   gnome-shell/build.sh OUTDIR
# OUTDIR/<uuid>/ gets metadata.json (with the product's version), the wrapper as extension.js, and
# companion.js: the body as it is for the legacy wrapper, the body plus an export line for the ES module.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
version=$(sed -n 's/.*std::string_view version = "\(.*\)";/\1/p' native/src/lib/config.h)
[ -n "$version" ] || { echo "build.sh: no version in native/src/lib/config.h" >&2; exit 1; }
for kind in legacy module; do
  uuid=$(sed -n 's/.*"uuid": "\(.*\)".*/\1/p' "gnome-shell/$kind/metadata.json")
  dir="$out/$uuid"
  rm -rf "$dir"
  mkdir -p "$dir"
  sed "s/@VERSION@/$version/" "gnome-shell/$kind/metadata.json" >"$dir/metadata.json"
  cp "gnome-shell/$kind/extension.js" "$dir/extension.js"
  cp gnome-shell/companion.js "$dir/companion.js"
  [ "$kind" = module ] && printf '\nexport { createCompanion };\n' >>"$dir/companion.js"
done
