#!/usr/bin/env bash
# Checks every C++ file of the repository: its layout against .clang-format (nothing is
# rewritten) and its code against .clang-tidy, with the compile commands of the build. Any
# finding fails the run. With --fix, clang-format rewrites the files instead of checking them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRULEX_BUILD_DIR:-$root/build}"
cd "$root"

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${sources[@]}"
else
    clang-format --dry-run --Werror "${sources[@]}"
fi

if [[ ! -f "$build/compile_commands.json" ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
# The generated sources (moc, the version header) must exist before clang-tidy reads them.
jobs="$(( $(nproc) > 6 ? 6 : $(nproc) ))"
cmake --build "$build" -j "$jobs" >/dev/null
# One compile command per file of the repository: the test mains are built into every test, and
# clang-tidy would check them once per command. Headers are checked through the files that
# include them (HeaderFilterRegex).
lint="$build/lint"
mkdir -p "$lint"
python3 - "$root" "$build/compile_commands.json" "$lint/compile_commands.json" <<'PY'
import json, subprocess, sys
root, source, target = sys.argv[1:]
tracked = set(subprocess.run(["git", "-C", root, "ls-files", "*.cpp"], check=True,
                             capture_output=True, text=True).stdout.split())
seen, commands = set(), []
for command in json.load(open(source)):
    file = command["file"]
    relative = file[len(root) + 1:] if file.startswith(root + "/") else None
    if relative in tracked and file not in seen:
        seen.add(file)
        commands.append(command)
json.dump(commands, open(target, "w"), indent=1)
print("\n".join(sorted(c["file"] for c in commands)), file=open(target + ".files", "w"))
PY
mapfile -t units < "$lint/compile_commands.json.files"
printf '%s\n' "${units[@]}" |
    xargs -P "$jobs" -n 4 clang-tidy -p "$lint" --quiet --warnings-as-errors='*'
echo "lint: ${#sources[@]} files formatted, ${#units[@]} files checked by clang-tidy"
