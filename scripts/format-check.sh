#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as the root .clang-format says; lists the files
# that are not. Fix them with: clang-format -i <file>
# In a git checkout the sources are the tracked *.cpp and *.h files; in a tree without git's metadata
# (a release archive) they are every *.cpp and *.h below the top, leaving out what .gitignore names
# and any CMake build directory.
# Usage: scripts/format-check.sh
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

# The files git would not track, as find expressions: a pattern ending in "/" names directories, one
# starting with "/" only at the top. Comments, negations and empty lines are left out.
ignored_by_gitignore() {
    local pattern
    [ -f .gitignore ] || return 0
    while IFS= read -r pattern || [ -n "$pattern" ]; do
        case "$pattern" in '' | '#'* | '!'*) continue ;; esac
        local type=f
        if [[ "$pattern" == */ ]]; then
            type=d
            pattern="${pattern%/}"
        fi
        if [[ "$pattern" == /* ]]; then
            printf '%s\n' -o -type "$type" -path "./${pattern#/}"
        else
            printf '%s\n' -o -type "$type" -name "$pattern"
        fi
    done <.gitignore
}

untracked_tree_sources() {
    local prune
    mapfile -t prune < <(ignored_by_gitignore)
    find . \( -name .git "${prune[@]}" -o -type d -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort
}

if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t sources < <(untracked_tree_sources)
fi
if [ ${#sources[@]} -eq 0 ]; then
    echo "Formatting: no C++ sources found below $top" >&2
    exit 1
fi
unformatted=()
for file in "${sources[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "Not formatted with clang-format (run clang-format -i on them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "Formatting: ${#sources[@]} files as .clang-format says."
