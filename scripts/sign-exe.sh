#!/usr/bin/env bash
# Signs a Windows program or an MSI (Authenticode, SHA-256) with osslsigncode.
#   scripts/sign-exe.sh <exe> <signed exe>
#   ORVANE_SIGN_CERT   the code signing certificate, PEM (with its chain after it, if any)
#   ORVANE_SIGN_KEY    its private key, PEM, not encrypted
#   ORVANE_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, so the signature
#                      stays valid after the certificate expires
# scripts/package.sh signs the Windows programs and the MSI this way when both files are given.
set -euo pipefail
in=${1:?usage: sign-exe.sh <exe> <signed exe>}
out=${2:?usage: sign-exe.sh <exe> <signed exe>}
cert=${ORVANE_SIGN_CERT:?ORVANE_SIGN_CERT must name the signing certificate}
key=${ORVANE_SIGN_KEY:?ORVANE_SIGN_KEY must name the private key of the certificate}
for file in "$cert" "$key"; do
    [[ -r $file ]] || { echo "sign-exe.sh: cannot read $file" >&2; exit 1; }
done
timestamp=()
[[ -n ${ORVANE_SIGN_TIMESTAMP_URL:-} ]] && timestamp=(-ts "$ORVANE_SIGN_TIMESTAMP_URL")
rm -f "$out"
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Orvane Config" \
    "${timestamp[@]}" -in "$in" -out "$out" >/dev/null
