#!/usr/bin/env bash
# Installs, moves the tree, and uses it as an application's author would. LIBDIR is where the build puts the library.
set -euxo pipefail
source=$1 build=$2 libdir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export XDG_CONFIG_HOME=$scratch/config

cmake --install "$build" --prefix "$scratch/first" >/dev/null
mv first moved
tree=$scratch/moved
expected="A 3 by 4 room has 12 square metres."

# The library is found by its versioned name, and linked by the plain one.
[[ $(readelf --dynamic "$tree/$libdir/libKX220E.so" | grep -oP 'SONAME.*\[\K[^]]+') == libKX220E.so.2 ]]
[[ -L $tree/$libdir/libKX220E.so && -L $tree/$libdir/libKX220E.so.2 ]]

read -ra flags < <(PKG_CONFIG_PATH=$tree/$libdir/pkgconfig pkg-config --cflags --libs varnel-basic)
cc -std=c99 -Wall -Wextra -Werror "$source/examples/minimal/host.c" "${flags[@]}" -o host
[[ $(LD_LIBRARY_PATH=$tree/$libdir ./host) == "$expected" ]]
cc -std=c99 -Wall -Wextra -Werror "$source/examples/classes/host.c" "${flags[@]}" -o tasks
[[ $(LD_LIBRARY_PATH=$tree/$libdir ./tasks) == $'Water the plants: done\nRepot the fern, after Water the plants\n0 tasks are left.' ]]

# The lines in each example's opening comment build it as they stand, into a program that finds the library from any
# folder, even when PKG_CONFIG_PATH is relative.
for example in minimal classes; do
    lines=$(sed -n 's/^ \*     \(.*\)$/\1/p' "$source/examples/$example/host.c")
    [[ $lines == *"cc host.c "* ]]
    (
        cd "$source/examples/$example"
        PKG_CONFIG_PATH=$(realpath --relative-to=. "$tree/$libdir/pkgconfig")
        export PKG_CONFIG_PATH
        eval "$lines -o '$scratch/$example'"
    )
done
elsewhere=$scratch/a/folder/deeper/than/the/source/and/the/tree/are
mkdir -p "$elsewhere"
(cd "$elsewhere" && [[ $("$scratch/minimal") == "$expected" && $("$scratch/classes") == "Water the plants: done"* ]])

cmake -S "$source/examples/minimal" -B with-cmake -G Ninja -D CMAKE_PREFIX_PATH="$tree" >/dev/null
cmake --build with-cmake >/dev/null
[[ $(with-cmake/host) == "$expected" ]]

# The installed examples build against the installed tree, as they stand.
cmake -S "$tree/share/doc/kx/examples" -B examples -G Ninja -D CMAKE_PREFIX_PATH="$tree" >/dev/null
cmake --build examples >/dev/null
[[ $(examples/minimal/host) == "$expected" ]]
[[ $(examples/classes/tasks) == "Water the plants: done"* ]]
[[ -s examples/shelf_server.so && $(examples/kxhost --version) == "kxhost 2."* ]]

# Each header stands alone, in C.
for header in "$tree"/include/kx/*.h; do
    cc -std=c99 -Wall -Wextra -Werror -fsyntax-only -I "$tree/include" -x c "$header"
done

# The programs find the library, and the library finds its back ends.
"$tree/bin/kxhost" compile "$tree/share/doc/kx/examples/scripts/hello.kxs" -o hello.kxs
[[ $("$tree/bin/kxhost" run hello.kxs Ann) == "Hello, Ann!"* ]]
# A host with an allocator of its own sees every block freed as it was allocated, also those from a back end.
cc -fsanitize=address "$source"/examples/kxhost/*.c "${flags[@]}" -o checked_host
[[ $(LD_LIBRARY_PATH=$tree/$libdir ./checked_host run hello.kxs Ann) == "Hello, Ann!"* ]]
for file in "$tree"/bin/* "$tree/$libdir"/*.so "$tree/$libdir"/kx/*.so; do
    ldd "$file" >libraries
    if grep -F -e "not found" -e "$build/" libraries; then exit 1; fi
done
for file in bin/KXED220E bin/KXDG220E share/doc/kx/language-reference.html; do
    [[ -s $tree/$file ]]
done

# Each program answers --help and --version on the terminal, with no display to open a window on.
for program in kxhost KXED220E KXDG220E; do
    for option in --help --version; do
        env -u DISPLAY -u WAYLAND_DISPLAY "$tree/bin/$program" "$option" >answer
        grep -q "$program" answer
    done
done
