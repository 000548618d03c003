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
