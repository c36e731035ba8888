#!/usr/bin/env bash
# The layer check of the build (cmake/layers.cmake), on a small tree of
# layers built the way src/ is: the tree builds; each wrong include below,
# added alone, fails the build with what the compiler or the include check
# says, and fails it again at the next build; taken away, the tree builds
# again.
#
#   core <- system <- files (its header includes system) <- passwords, maintenance
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
command -v cmake >/dev/null || { echo "no cmake"; exit 77; }
command -v "${CXX:-c++}" >/dev/null || { echo "no C++ compiler"; exit 77; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/tree
mkdir -p "$tree"/src/{core,system,files,passwords,maintenance}

cat >"$tree/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.24)
project(layer_check CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
include($SOURCE_DIR/cmake/layers.cmake)
add_subdirectory(src)
EOF
cat >"$tree/src/CMakeLists.txt" <<'EOF'
corvamel_layer(NAME core OS_HEADERS_IN fatal.cpp)
corvamel_layer(NAME system OS_HEADERS PUBLIC core)
corvamel_layer(NAME files PUBLIC core system)
corvamel_layer(NAME passwords PRIVATE files)
corvamel_layer(NAME maintenance PRIVATE files)
corvamel_verify_layer_headers()
EOF
# write FILE: standard input into src/FILE.
write() { cat >"$tree/src/$1"; }
write core/unique_fd.hpp <<'EOF'
#pragma once
namespace corvamel { struct UniqueFd { int fd = -1; }; }
EOF
# A header no source of its own layer includes.
write core/lone.hpp <<'EOF'
#pragma once
#include <string>
namespace corvamel { inline std::string lone() { return "lone"; } }
EOF
# The one file of core that may include a header of the system's.
write core/fatal.cpp <<'EOF'
#include <features.h>
#include "core/unique_fd.hpp"
namespace corvamel { int fd_of(UniqueFd f) { return f.fd; } }
EOF
write system/child_process.hpp <<'EOF'
#pragma once
#include "core/unique_fd.hpp"
namespace corvamel { UniqueFd spawn_child(); }
EOF
write system/child_process.cpp <<'EOF'
#include <sys/stat.h>
#include <unistd.h>
#include "system/child_process.hpp"
namespace corvamel { UniqueFd spawn_child() { return {}; } }
EOF
write files/files.hpp <<'EOF'
#pragma once
#include "core/unique_fd.hpp"
#include "system/child_process.hpp"
namespace corvamel { struct Files { UniqueFd master; }; }
EOF
write files/files.cpp <<'EOF'
#include "files/files.hpp"
namespace corvamel { Files open_files() { return {spawn_child()}; } }
EOF
write passwords/passwords.hpp <<'EOF'
#pragma once
namespace corvamel { struct Files; int search_passwords(Files& files); }
EOF
write passwords/search_passwords.cpp <<'EOF'
#include "passwords/passwords.hpp"
#include "files/files.hpp"
namespace corvamel { int search_passwords(Files& files) { return files.master.fd; } }
EOF
write maintenance/sort_master_file.hpp <<'EOF'
#pragma once
namespace corvamel { struct Files; int sort_master_file(Files& files); }
EOF
write maintenance/sort_master_file.cpp <<'EOF'
#include "maintenance/sort_master_file.hpp"
#include "files/files.hpp"
namespace corvamel { int sort_master_file(Files& files) { return files.master.fd; } }
EOF

build() { cmake --build "$tmp/build" >"$tmp/build.log" 2>&1; }
cmake -S "$tree" -B "$tmp/build" "${generator[@]}" >"$tmp/configure.log" 2>&1 ||
    fail "the tree does not configure: $(cat "$tmp/configure.log")"
build || fail "the tree does not build: $(cat "$tmp/build.log")"
[ -n "$(find "$tmp/build" -name 'lone.hpp.*.o')" ] || fail "the lone header was not compiled alone"

# FILE|LINE ADDED AT ITS TOP (after #pragma once in a header)|WHAT THE BUILD SAYS
cases=(
  'passwords/search_passwords.cpp|#include "../maintenance/sort_master_file.hpp"|search_passwords.cpp:1: error: a relative include'
  'passwords/search_passwords.cpp|#include "passwords/../maintenance/sort_master_file.hpp"|error: a relative include'
  'passwords/search_passwords.cpp|#include "passwords.hpp"|error: a relative include (looked for beside the including file first)'
  'passwords/search_passwords.cpp|#include "maintenance/sort_master_file.hpp"|error: passwords may not include maintenance/: it may include passwords, files'
  'passwords/search_passwords.cpp|#include "system/child_process.hpp"|error: passwords may not include system/: it may include passwords, files'
  'passwords/search_passwords.cpp|#include <system/child_process.hpp>|error: a header of ours in angle brackets: write "system/child_process.hpp"'
  'passwords/search_passwords.cpp|#include SOME_HEADER|error: an include this check cannot read'
  'core/lone.hpp|#include "system/child_process.hpp"|lone.hpp:2: error: core may not include system/: it may include core'
  'passwords/passwords.hpp|#include "files/files.hpp"|passwords/passwords.hpp:2:10: fatal error: files/files.hpp: No such file or directory'
  'core/lone.hpp|inline std::vector<int> early() { return {}; }|lone.hpp:2:.*vector.*does not name a template type'
  'passwords/search_passwords.cpp|#include <unistd.h>|search_passwords.cpp:1: error: <unistd.h> is the operating system'"'"'s: passwords reaches it through system/'
  'files/files.hpp|#include <sys/stat.h>|files.hpp:2: error: <sys/stat.h> is the operating system'"'"'s'
  'core/lone.hpp|#include <features.h>|lone.hpp:2: error: <features.h> is the operating system'"'"'s: core'
)
for case in "${cases[@]}"; do
    IFS='|' read -r file line said <<<"$case"
    cp "$tree/src/$file" "$tmp/kept"
    if [[ $file == *.hpp ]]; then
        sed -i "1a\\$line" "$tree/src/$file"
    else
        sed -i "1i\\$line" "$tree/src/$file"
    fi
    for attempt in first second; do
        build && fail "$file with '$line' built ($attempt build)"
        grep -q -e "$said" "$tmp/build.log" ||
            fail "$file with '$line', $attempt build: no '$said' in: $(cat "$tmp/build.log")"
    done
    cp "$tmp/kept" "$tree/src/$file"
    build || fail "the tree does not build again after '$line': $(cat "$tmp/build.log")"
done
echo "ok: ${#cases[@]} wrong includes refused"
