#!/usr/bin/env bash
# The library exports what the public headers declare, all of it and nothing else.
set -euo pipefail
source=$1 library=$2

declared() {
    grep -hv '^#define' "$source"/include/kx/*.h | tr '\n' ' ' | grep -oP '\bKX_API [^;(]*?\K\w+(?=\()' | sort -u
}
exported() {
    nm --dynamic --defined-only --format=just-symbols "$library" | sort -u
}
diff <(declared) <(exported)

# The overview in base.h names every export that lacks the API's prefixes, so that a host knows what it may clash with.
listed() {
    sed -n '/do not, and a host/,/\*\//p' "$source/include/kx/base.h" | grep -oP '(?<![\w.])[A-Z_][A-Z0-9_]{2,}\b' | sort -u
}
diff <(listed) <(exported | grep -v -e '^MOX' -e '^KX' -e '^_KX' -e '^__KX')
