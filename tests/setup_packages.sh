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
  mkfs.ext4 mount truncate cp                            # the tests' own file systems (a loop-mounted image)
  afl-fuzz afl-clang-fast                                 # scripts/fuzz
)

mapfile -t setup < <(bash "$src/scripts/setup" --list)
[ ${#setup[@]} -gt 0 ] || { echo "FAIL: scripts/setup --list names no package"; exit 1; }
# --runtime takes a part of them, without the test tools: what Installing needs.
mapfile -t runtime < <(bash "$src/scripts/setup" --runtime --list)
for package in "${runtime[@]}"; do
  printf '%s\n' "${setup[@]}" | grep -qxF -- "$package" || { echo "FAIL: the runtime package $package is not in the full list"; exit 1; }
done
for package in chromium afl++ libgtest-dev apache2-bin python3-aiosmtpd; do
  printf '%s\n' "${runtime[@]}" | grep -qxF -- "$package" && { echo "FAIL: --runtime installs the test tool $package"; exit 1; }
done

# judge PACKAGE... -- PROGRAM...: every program comes with one of the packages (or every Debian).
judge() {
python3 - "$@" <<'PY'
import os, re, subprocess, sys
args = sys.argv[1:]
setup, programs = args[:args.index("--")], args[args.index("--") + 1:]

# Every copy of a program on PATH (and in /usr/sbin, where a user's PATH may not lead): the
# first that a Debian package holds counts, as a copy of the machine's own (a Python of a
# version manager) is not what a fresh Debian has. A module is looked for by Debian's Python.
def copies(program):
    if program.startswith("python3:"):
        module = program.split(":", 1)[1]
        found = subprocess.run(["/usr/bin/python3", "-c", f"import {module}; print({module}.__file__)"],
                               capture_output=True, text=True)
        return [found.stdout.strip()] if found.returncode == 0 else []
    folders = os.environ.get("PATH", "").split(":") + ["/usr/sbin"]
    paths = [os.path.join(f, program) for f in folders if f]
    return [os.path.realpath(p) for p in paths if os.path.isfile(p) and os.access(p, os.X_OK)]

# dpkg knows some files by their names before the merge of /bin into /usr/bin.
def names(path):
    return [path, re.sub(r"^/usr/(s?bin|lib)/", r"/\1/", path)]

found = {program: copies(program) for program in programs}
asked = sorted({n for paths in found.values() for p in paths for n in names(p)})
owners = {}
listing = subprocess.run(["dpkg-query", "-S", *asked], capture_output=True, text=True).stdout
for line in listing.splitlines():
    packages, _, path = line.partition(": ")
    owners.setdefault(path, packages.split(",")[0].split(":")[0].strip())

fields = "${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
rows = subprocess.run(["dpkg-query", "-W", "-f", fields], capture_output=True, text=True, check=True).stdout
split = lambda field: [re.sub(r"[:\s].*|\(.*", "", n.strip()) for n in re.split(r"[,|]", field) if n.strip()]
installed, depends, base, provided = set(), {}, set(), {}
for row in rows.splitlines():
    package, status, essential, priority, provides, deps = row.split("\t")
    if not status.endswith(" installed"):
        continue
    installed.add(package)
    depends[package] = split(deps)
    if essential == "yes" or priority == "required":
        base.add(package)
    for virtual in split(provides):
        provided.setdefault(virtual, set()).add(package)
# What setup's packages bring with them.
brought, todo = set(), [p for p in setup if p in installed]
while todo:
    package = todo.pop()
    if package not in brought:
        brought.add(package)
        for dep in depends.get(package, []):
            todo.extend(p for p in [dep, *provided.get(dep, ())] if p in installed)

failed = 0
for package in setup:
    if package not in installed:
        print(f"FAIL: scripts/setup's package {package} is not installed (run scripts/setup)")
        failed += 1
for program, paths in found.items():
    package = next((owners[n] for p in paths for n in names(p) if n in owners), None)
    if not paths:
        print(f"FAIL: {program} is not installed (scripts/setup must install its package)")
    elif package is None:
        print(f"FAIL: {program} ({' '.join(paths)}) belongs to no Debian package")
    elif package not in brought and package not in base:
        print(f"FAIL: {program} comes from the package {package}, which is neither among scripts/setup's "
              "packages, nor one they depend on, nor in every Debian")
    else:
        continue
    failed += 1
if failed:
    sys.exit(1)
PY
}
judge "${setup[@]}" -- "${programs[@]}"
# What an operator runs to build, install and check an installation comes with --runtime.
judge "${runtime[@]}" -- cmake c++ cc make pkg-config curl iconv runuser
echo "setup packages: every program the suite starts comes with scripts/setup or with every Debian," \
  "and what Installing runs with scripts/setup --runtime"
