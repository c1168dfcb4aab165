#!/usr/bin/env bash
# The locales the tests need, installed as a fresh machine gets them, are still there
# after a later plain locale-gen (which rebuilds the locale archive from
# /etc/locale.gen alone). Runs in a mount namespace of its own, over a copy of Debian's
# untouched list and an empty locale folder, so the machine's own locales stay as they are.
# Usage: locales_survive_locale_gen.sh SOURCE_DIR
set -euo pipefail
root=$1
skip=77
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null || ! command -v locale-gen >/dev/null; then
    echo "needs root, unshare and locale-gen: not run"
    exit $skip
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/locale"
# Debian's list as the locales package first writes it: every supported locale, commented.
sed 's/^/# /' /usr/share/i18n/SUPPORTED >"$work/locale.gen"

LC_ALL=C unshare -m bash -euo pipefail -c '
    mount --bind "$1/locale.gen" /etc/locale.gen
    mount --bind "$1/locale" /usr/lib/locale
    "$2/tools/install-locales.sh" >"$1/install.log"
    locale-gen >"$1/locale-gen.log"
    locale -a >"$1/after"
' locales "$work" "$root"

status=0
for name in de_DE.utf8 ps_AF.utf8; do
    if ! grep -qix "$name" "$work/after"; then
        echo "FAIL: $name is gone after a plain locale-gen; the list has:" >&2
        grep -v '^#' "$work/locale.gen" >&2 || true
        status=1
    fi
done
((status)) || echo "de_DE.UTF-8 and ps_AF.UTF-8 survive a plain locale-gen"
exit $status
