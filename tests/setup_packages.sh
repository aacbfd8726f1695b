#!/usr/bin/env bash
# Every program that the build, the tests, the demo and the fuzz runs start is installed and
# comes from a package that scripts/setup installs, from a package such a package depends on, or
# from a package that every Debian has (Essential or Priority required: what a minimal
# `debootstrap --variant=minbase` holds). A program that a test starts and that only happens to
# be on this machine fails here, with its package, before it fails a fresh machine.
# Usage: setup_packages.sh <source folder>
set -euo pipefail
src=$(cd "${1:?source folder}" && pwd)

# The programs, as the scripts and tests call them; python3:<module> is a module they import.
programs=(
  cmake ctest c++ cc make pkg-config                      # the build
  python3 python3:aiosmtpd python3:feedparser            # SMTP server and feed checks of the tests
  curl apache2 chromium iconv xmllint strace             # the install tests, the page checks, the syncs
  flock timeout mktemp runuser od stat seq awk sed grep  # the test scripts' own tools
  afl-fuzz afl-clang-fast                                 # scripts/fuzz
)

mapfile -t setup < <(bash "$src/scripts/setup" --list)
[ ${#setup[@]} -gt 0 ] || { echo "FAIL: scripts/setup --list names no package"; exit 1; }

# owner PATH: the installed package that holds the file (dpkg knows some files by their name
# before the merge of /bin into /usr/bin).
owner() {
  local path=$1 alt
  alt=$(sed -E 's#^/usr/(s?bin|lib)/#/\1/#' <<< "$path")
  dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1 && return 0
  dpkg-query -S "$alt" 2>/dev/null | head -1 | cut -d: -f1
}

failures=0
declare -A wanted=()
for program in "${programs[@]}"; do
  # Every copy on PATH (and in /usr/sbin, where a user's PATH may not lead), the first that a
  # Debian package holds counts: a copy of the machine's own (a Python of a version manager) is
  # not what a fresh Debian has.
  if [[ $program == python3:* ]]; then
    module=${program#python3:}
    paths=$(/usr/bin/python3 -c "import $module; print($module.__file__)" 2>/dev/null || true)
  else
    paths=$(type -ap "$program"; [ -x "/usr/sbin/$program" ] && echo "/usr/sbin/$program" || true)
  fi
  if [ -z "$paths" ]; then
    echo "FAIL: $program is not installed (scripts/setup must install its package)"
    failures=$((failures + 1))
    continue
  fi
  package=""
  while read -r path && [ -z "$package" ]; do
    package=$(owner "$(readlink -f "$path")" || true)
  done <<< "$paths"
  if [ -z "$package" ]; then
    echo "FAIL: $program ($(echo $paths)) belongs to no Debian package"
    failures=$((failures + 1))
    continue
  fi
  wanted[$package]+="$program "
done

# The packages that setup's packages bring, and those every Debian has, from dpkg's records of
# the installed packages.
pairs=()
for package in "${!wanted[@]}"; do pairs+=("$package=${wanted[$package]% }"); done
python3 - "${setup[@]}" -- "${pairs[@]}" <<'PY' || failures=$((failures + 1))
import re, subprocess, sys
args = sys.argv[1:]
split = args.index("--")
setup, wanted = args[:split], dict(pair.split("=", 1) for pair in args[split + 1:])
fields = "${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
rows = subprocess.run(["dpkg-query", "-W", "-f", fields], capture_output=True, text=True, check=True).stdout
names = lambda field: [re.sub(r"[:\s].*|\(.*", "", n.strip()) for n in re.split(r"[,|]", field) if n.strip()]
installed, depends, base, provided = set(), {}, set(), {}
for row in rows.splitlines():
    package, status, essential, priority, provides, deps = row.split("\t")
    if not status.endswith("installed"):
        continue
    installed.add(package)
    depends[package] = names(deps)
    if essential == "yes" or priority == "required":
        base.add(package)
    for virtual in names(provides):
        provided.setdefault(virtual, set()).add(package)
brought, todo = set(), [p for p in setup if p in installed]
while todo:
    package = todo.pop()
    if package in brought:
        continue
    brought.add(package)
    for dep in depends.get(package, []):
        todo.extend(p for p in [dep, *provided.get(dep, ())] if p in installed)
failed = 0
for package in setup:
    if package not in installed:
        print(f"FAIL: scripts/setup's package {package} is not installed (run scripts/setup)")
        failed += 1
for package, programs in sorted(wanted.items()):
    if package not in brought and package not in base:
        print(f"FAIL: {programs} come(s) from the package {package}, which is neither among scripts/setup's packages, nor one they depend on, "
              "nor in every Debian")
        failed += 1
sys.exit(1 if failed else 0)
PY

[ "$failures" -eq 0 ] || exit 1
echo "setup packages: every program the suite starts comes with scripts/setup or with every Debian"
