"""Builds the Debian package of a build tree and checks it; runs a validator that must stay quiet.

Usage:
  check_package.py build --cpack CPACK --config CPackConfig.cmake --deb PATH
  check_package.py contents --deb PATH --version V --arch A --libdir DIR --app-id ID
                   --control debian/control
  check_package.py lintian --deb PATH
  check_package.py reproducible --source DIR [--jobs N]
  check_package.py quiet [--allow-output] COMMAND...
Exit status 0 when the check passed, 1 otherwise, 77 when it cannot run here.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=280, **kwargs)
    output = (result.stdout + result.stderr).strip()
    if output:
        print(output)
    return result.returncode, output


def build(args):
    out = os.path.dirname(args.deb)
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if name.endswith(".deb"):
            os.remove(os.path.join(out, name))
    shutil.rmtree(os.path.join(out, "_CPack_Packages"), ignore_errors=True)
    status, _ = run([args.cpack, "--config", args.config, "-B", out])
    expect(status == 0, f"cpack failed with {status}")
    built = sorted(n for n in os.listdir(out) if n.endswith(".deb"))
    expect(built == [os.path.basename(args.deb)], f"cpack made {built}, not {args.deb}")


def field(deb, name):
    result = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                            check=True)
    return result.stdout.rstrip("\n")


def expected_files(libdir, app_id):
    files = {
        "usr/bin/zarvelin": "-rwxr-xr-x",
        f"usr/{libdir}/zarvelin/libbwcc.so": "-rw-r--r--",
        f"usr/{libdir}/zarvelin/libzv_controls.so": "-rw-r--r--",
        "usr/share/zarvelin/zarvelin.hlp": "-rw-r--r--",
        f"usr/share/applications/{app_id}.desktop": "-rw-r--r--",
        f"usr/share/metainfo/{app_id}.metainfo.xml": "-rw-r--r--",
        "usr/share/man/man1/zarvelin.1.gz": "-rw-r--r--",
        "usr/share/doc/zarvelin/copyright": "-rw-r--r--",
        "usr/share/doc/zarvelin/changelog.gz": "-rw-r--r--",
        f"usr/share/icons/hicolor/scalable/apps/{app_id}.svg": "-rw-r--r--",
    }
    for size in ICON_SIZES:
        files[f"usr/share/icons/hicolor/{size}x{size}/apps/{app_id}.png"] = "-rw-r--r--"
    return files


def control_stanzas(path):
    """The stanzas of a debian/control file, each a dict of its fields (continuation lines kept
    with their leading space)."""
    stanzas, current, name = [], {}, None
    with open(path, encoding="utf-8") as stream:
        for line in stream.read().splitlines():
            if not line.strip():
                if current:
                    stanzas.append(current)
                current, name = {}, None
            elif line.startswith("#"):
                continue
            elif line[0] in " \t":
                expect(name is not None, f"{path}: a continuation line opens a stanza")
                current[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                current[name] = value.strip()
    if current:
        stanzas.append(current)
    return stanzas


# What the CPack package and the Debian source package's binary package must say alike; the
# first four a binary package takes from the source stanza unless it has its own.
INHERITED_FIELDS = ("Section", "Priority", "Maintainer", "Homepage")
SHARED_FIELDS = INHERITED_FIELDS + ("Description", "Recommends", "Suggests", "Conflicts",
                                    "Breaks", "Replaces", "Provides")


def contents(args):
    wanted_fields = {
        "Package": "zarvelin",
        "Version": args.version,
        "Architecture": args.arch,
        "Section": "utils",
        "Priority": "optional",
        "Maintainer": "Quillmere <quillmere@example.org>",
        "Homepage": "https://quillmere.example.org",
    }
    for name, want in wanted_fields.items():
        got = field(args.deb, name)
        expect(got == want, f"{name} is {got!r}, expected {want!r}")
    source, *binaries = control_stanzas(args.control)
    binary = next((b for b in binaries if b.get("Package") == "zarvelin"), None)
    expect(binary is not None, f"{args.control} has no zarvelin package")
    for name in SHARED_FIELDS:
        want = binary.get(name, source.get(name, "") if name in INHERITED_FIELDS else "")
        got = field(args.deb, name)
        expect(got == want, f"{name} is {got!r} in the package, {want!r} in {args.control}")
    description = field(args.deb, "Description").splitlines()
    expect(description[0] == "change the date and time stamp of files",
           f"the synopsis is {description[0]!r}")
    expect(len(description) >= 3 and all(line.startswith(" ") for line in description[1:]),
           "no extended description")
    depends = field(args.deb, "Depends")
    print(f"Depends: {depends}")
    for library in ("libc6", "libqt6widgets6", "libx11-6", "libxcb1", "libstdc++6"):
        expect(re.search(rf"(^|, ){re.escape(library)}( |,|$)", depends),
               f"Depends does not name {library}: {depends}")
    # The running-copy channel is a plain local socket: Qt Network is not loaded at start-up.
    expect("libqt6network6" not in depends, f"Depends names Qt Network: {depends}")
    expect("zv" not in depends and "bwcc" not in depends,
           f"Depends names a library of the package itself: {depends}")

    listing = subprocess.run(["dpkg-deb", "-c", args.deb], capture_output=True, text=True,
                             check=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        expect(owner == "root/root", f"{path} is owned by {owner}")
        if not mode.startswith("d"):
            files[path.removeprefix("./")] = mode
    wanted = expected_files(args.libdir, args.app_id)
    expect(set(files) == set(wanted),
           f"missing {sorted(set(wanted) - set(files))}, unexpected {sorted(set(files) - set(wanted))}")
    for path, mode in wanted.items():
        expect(files[path] == mode, f"{path} has the mode {files[path]}, expected {mode}")


def lintian(args):
    status, output = run(["lintian", "--info", "--display-info", args.deb])
    expect(status in (0, 1, 2), f"lintian could not run: status {status}")
    errors = [line for line in output.splitlines() if line.startswith("E:")]
    expect(not errors, f"lintian reports {len(errors)} error(s)")


def ar_members(deb):
    """The members of a .deb as (name, mtime, bytes), read from the ar headers."""
    with open(deb, "rb") as stream:
        data = stream.read()
    expect(data.startswith(b"!<arch>\n"), f"{deb} is not an ar archive")
    members, at = [], 8
    while at + 60 <= len(data):
        header = data[at:at + 60]
        name = header[0:16].decode().strip().rstrip("/")
        mtime = int(header[16:28].decode().strip())
        size = int(header[48:58].decode().strip())
        members.append((name, mtime, data[at + 60:at + 60 + size]))
        at += 60 + size + (size & 1)
    return members


def tar_entries(member):
    """Each entry of a packed tar member: name -> (mtime, digest of the contents)."""
    name, _, payload = member
    with tempfile.TemporaryFile() as stream:
        stream.write(payload)
        stream.seek(0)
        with tarfile.open(fileobj=stream) as archive:
            entries = {}
            for entry in archive:
                contents = archive.extractfile(entry) if entry.isfile() else None
                digest = hashlib.sha256(contents.read()).hexdigest() if contents else ""
                entries[entry.name] = (entry.mtime, digest)
            return entries


def differences(first, second):
    """What differs between two packages, member by member, entry by entry."""
    found = []
    a, b = ar_members(first), ar_members(second)
    if [m[0] for m in a] != [m[0] for m in b]:
        return [f"members {[m[0] for m in a]} against {[m[0] for m in b]}"]
    for one, other in zip(a, b):
        if one[1] != other[1]:
            found.append(f"{one[0]}: mtime {one[1]} against {other[1]}")
        if one[2] == other[2]:
            continue
        if ".tar" not in one[0]:
            found.append(f"{one[0]}: contents differ")
            continue
        x, y = tar_entries(one), tar_entries(other)
        for entry in sorted(set(x) | set(y)):
            if x.get(entry) != y.get(entry):
                found.append(f"{one[0]} {entry}: {x.get(entry)} against {y.get(entry)}")
        if not found:
            found.append(f"{one[0]}: the same entries, packed differently")
    return found


def reproducible(args):
    """Two clones of the last commit in folders of different depth, their files checked out at
    different times, each packed by `make package`: the two packages are the same bytes, and
    every time in them is the commit's."""
    git = shutil.which("git")
    if git is None:
        raise Skip("git is missing")
    head = subprocess.run([git, "-C", args.source, "rev-parse", "HEAD"], capture_output=True,
                          text=True)
    if head.returncode != 0:
        raise Skip(f"{args.source} is not a git checkout")
    commit = head.stdout.strip()
    epoch = int(subprocess.run([git, "-C", args.source, "log", "-1", "--format=%ct", commit],
                               capture_output=True, text=True, check=True).stdout)
    dirty = subprocess.run([git, "-C", args.source, "status", "--porcelain",
                            "--untracked-files=no"], capture_output=True, text=True).stdout
    if dirty:
        print(f"note: uncommitted changes are not part of this check; it builds {commit}")
    # The caller's make and its own time must not reach the builds.
    env = {k: v for k, v in os.environ.items()
           if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "SOURCE_DATE_EPOCH")}
    jobs = str(args.jobs or os.cpu_count() or 2)
    packages = []
    with tempfile.TemporaryDirectory(prefix="zv-reproducible-") as scratch:
        for place, file_time in (("a/zarvelin", None), ("second/build/place/zv", 946684800)):
            tree = os.path.join(scratch, place)
            subprocess.run([git, "clone", "-q", "--shared", "--no-checkout", args.source, tree],
                           check=True)
            subprocess.run([git, "-C", tree, "checkout", "-q", commit], check=True)
            if file_time is not None:
                for folder, dirs, names in os.walk(tree):
                    dirs[:] = [d for d in dirs if d != ".git"]
                    for name in names:
                        os.utime(os.path.join(folder, name), (file_time, file_time),
                                 follow_symlinks=False)
            result = subprocess.run(["make", "--no-print-directory", "package", f"JOBS={jobs}"],
                                    cwd=tree, env=env, capture_output=True, text=True,
                                    timeout=800)
            if result.returncode != 0:
                print((result.stdout + result.stderr)[-4000:])
                raise Failure(f"make package failed with {result.returncode} in {tree}")
            built = [n for n in os.listdir(os.path.join(tree, "build/package"))
                     if n.endswith(".deb")]
            expect(len(built) == 1, f"make package made {built} in {tree}")
            packages.append(os.path.join(tree, "build/package", built[0]))
        found = differences(*packages)
        for line in found:
            print(line)
        expect(not found, "two builds of one commit give different packages")
        for member in ar_members(packages[0]):
            name, mtime = member[0], member[1]
            expect(mtime == epoch, f"{name} has the time {mtime}, not the commit's {epoch}")
            if ".tar" in name:
                other = [e for e, (t, _) in tar_entries(member).items() if t != epoch]
                expect(not other, f"{name}: {other} have not the commit's time {epoch}")
        with open(packages[0], "rb") as stream:
            print(f"both builds: {hashlib.sha256(stream.read()).hexdigest()}")


def quiet(args):
    if not args.command:
        raise Failure("no command")
    if shutil.which(args.command[0]) is None:
        raise Failure(f"{args.command[0]} is missing (make deps installs it)")
    status, output = run(args.command)
    expect(status == 0, f"{args.command[0]} failed with status {status}")
    expect(args.allow_output or not output, f"{args.command[0]} was not quiet")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="check", required=True)
    p = commands.add_parser("build")
    p.add_argument("--cpack", required=True)
    p.add_argument("--config", required=True)
    p.add_argument("--deb", required=True)
    p = commands.add_parser("contents")
    for option in ("--deb", "--version", "--arch", "--libdir", "--app-id", "--control"):
        p.add_argument(option, required=True)
    p = commands.add_parser("lintian")
    p.add_argument("--deb", required=True)
    p = commands.add_parser("reproducible")
    p.add_argument("--source", required=True)
    p.add_argument("--jobs", type=int)
    p = commands.add_parser("quiet")
    p.add_argument("--allow-output", action="store_true",
                   help="output is shown but does not fail the check; the status does")
    p.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    try:
        {"build": build, "contents": contents, "lintian": lintian, "reproducible": reproducible,
         "quiet": quiet}[args.check](args)
    except Skip as reason:
        print(f"skipped: {reason}")
        return 77
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print(f"FAILED: {error}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
