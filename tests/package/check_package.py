"""Builds the Debian package of the source tree through debian/ and checks it; checks make deps;
runs a validator that must stay quiet.

Usage:
  check_package.py build --source DIR --deb PATH [--jobs N]
  check_package.py contents --deb PATH --version V --arch A --app-id ID
  check_package.py lintian --changes PATH
  check_package.py reproducible --source DIR [--jobs N]
  check_package.py deps --source DIR
  check_package.py quiet [--allow-output] COMMAND...
Exit status 0 when the check passed, 1 otherwise, 77 when it cannot run here.
"""

import argparse
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# A user with no rights of its own: the installed program must run for it.
NOBODY = 65534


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


def build_environment(**extra):
    """The caller's environment without what a make or an earlier build would hand down."""
    handed_down = ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "SOURCE_DATE_EPOCH", "DEB_BUILD_OPTIONS")
    env = {k: v for k, v in os.environ.items() if k not in handed_down}
    env.update(extra)
    return env


def build(args):
    """The packages of the source tree as packaging/build_deb.sh builds them, without the tests
    (they run in their own CTest tests), into the folder of --deb."""
    out = os.path.dirname(args.deb)
    jobs = str(args.jobs or os.cpu_count() or 2)
    result = subprocess.run(["sh", os.path.join(args.source, "packaging", "build_deb.sh"), out,
                             f"-j{jobs}"], env=build_environment(DEB_BUILD_OPTIONS="nocheck"),
                            capture_output=True, text=True, timeout=900)
    if result.returncode != 0:
        print((result.stdout + result.stderr)[-6000:])
    expect(result.returncode == 0, f"build_deb.sh failed with {result.returncode}")
    expect(os.path.isfile(args.deb), f"no {args.deb}: {sorted(os.listdir(out))}")


def field(deb, name):
    result = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                            check=True)
    return result.stdout.rstrip("\n")


def multiarch():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                          text=True, check=True).stdout.strip()


def expected_files(app_id):
    """Every file the package holds, with its mode: the private libraries in the multiarch
    library folder, beside nothing of the build tree."""
    libdir = f"usr/lib/{multiarch()}/zarvelin"
    files = {
        "usr/bin/zarvelin": "-rwxr-xr-x",
        f"{libdir}/libbwcc.so": "-rw-r--r--",
        f"{libdir}/libzv_controls.so": "-rw-r--r--",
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


def runs_as_nobody(deb):
    """The program unpacked from the package starts for a user who owns none of it."""
    if os.geteuid() != 0:
        raise Skip("only root can run the program as another user here")
    with tempfile.TemporaryDirectory(prefix="zv-unpacked-") as tree:
        os.chmod(tree, 0o755)
        subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
        program = os.path.join(tree, "usr", "bin", "zarvelin")
        result = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                                 "--clear-groups", program, "--version"],
                                capture_output=True, text=True, timeout=60)
        output = (result.stdout + result.stderr).strip()
        print(f"as uid {NOBODY}: {output} (status {result.returncode})")
        expect(result.returncode == 0 and output.startswith("zarvelin "),
               f"the packaged program does not run for uid {NOBODY}")


def contents(args):
    wanted_fields = {
        "Package": "zarvelin",
        "Version": args.version,
        "Architecture": args.arch,
        "Section": "utils",
        "Priority": "optional",
        "Recommends": "qt6-translations-l10n",
        "Homepage": "",  # the project has no web site
    }
    for name, want in wanted_fields.items():
        got = field(args.deb, name)
        expect(got == want, f"{name} is {got!r}, expected {want!r}")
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
    # The libraries are private: nothing for ldconfig, no maintainer scripts.
    control = [m[0] for m in ar_members(args.deb) if m[0].startswith("control.tar")]
    expect(len(control) == 1, f"control members {control}")
    members = subprocess.run(["dpkg-deb", "--ctrl-tarfile", args.deb], capture_output=True,
                             check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(members)) as archive:
        names = sorted(e.name.removeprefix("./") for e in archive if e.isfile())
    expect(names == ["control", "md5sums"], f"the control archive holds {names}")

    listing = subprocess.run(["dpkg-deb", "-c", args.deb], capture_output=True, text=True,
                             check=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        expect(owner == "root/root", f"{path} is owned by {owner}")
        if mode.startswith("d"):
            expect(mode == "drwxr-xr-x", f"the folder {path} has the mode {mode}")
        else:
            files[path.removeprefix("./")] = mode
    wanted = expected_files(args.app_id)
    expect(set(files) == set(wanted),
           f"missing {sorted(set(wanted) - set(files))}, unexpected {sorted(set(files) - set(wanted))}")
    for path, mode in wanted.items():
        expect(files[path] == mode, f"{path} has the mode {files[path]}, expected {mode}")
    runs_as_nobody(args.deb)


def lintian(args):
    """The source package, the package and its debug symbols: no error and no warning."""
    status, _ = run(["lintian", "--info", "--display-info", "--fail-on", "error,warning",
                     args.changes])
    expect(status == 0, f"lintian failed with {status}: errors or warnings, or it could not run")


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


def unpack_source_tarball(git, source, commit, tree, file_time):
    """The commit's source tarball (git archive) unpacked into tree, every file and folder in it
    dated file_time."""
    os.makedirs(tree)
    archive = subprocess.run([git, "-C", source, "archive", "--format=tar", commit],
                             capture_output=True, check=True).stdout
    subprocess.run(["tar", "-x", "-C", tree], input=archive, check=True)
    for folder, dirs, names in os.walk(tree, topdown=False):
        for name in names + dirs:
            os.utime(os.path.join(folder, name), (file_time, file_time), follow_symlinks=False)
    os.utime(tree, (file_time, file_time))


def make_package(tree, umask, jobs):
    """`make package` in tree under umask; the paths of the packages it made, by name."""
    result = subprocess.run(["make", "--no-print-directory", "package", f"JOBS={jobs}"],
                            cwd=tree, env=build_environment(DEB_BUILD_OPTIONS="nocheck"),
                            capture_output=True, text=True, timeout=900,
                            preexec_fn=lambda: os.umask(umask))
    if result.returncode != 0:
        print((result.stdout + result.stderr)[-4000:])
        raise Failure(f"make package failed with {result.returncode} in {tree}")
    out = os.path.join(tree, "build", "package")
    built = {n.split("_")[0]: os.path.join(out, n) for n in os.listdir(out) if n.endswith(".deb")}
    expect(sorted(built) == ["zarvelin", "zarvelin-dbgsym"], f"make package made {built}")
    return built


def reproducible(args):
    """The last commit built by `make package` twice: in a git clone, and from its source tarball
    unpacked in a deeper folder with every file dated 2000 and under umask 077. Both give the
    same packages byte for byte; every time in them is the changelog's, every folder 0755, and
    the program runs for a user other than root."""
    git = shutil.which("git")
    if git is None:
        raise Skip("git is missing")
    head = subprocess.run([git, "-C", args.source, "rev-parse", "HEAD"], capture_output=True,
                          text=True)
    if head.returncode != 0:
        raise Skip(f"{args.source} is not a git checkout")
    commit = head.stdout.strip()
    dirty = subprocess.run([git, "-C", args.source, "status", "--porcelain",
                            "--untracked-files=no"], capture_output=True, text=True).stdout
    if dirty:
        print(f"note: uncommitted changes are not part of this check; it builds {commit}")
    jobs = str(args.jobs or os.cpu_count() or 2)
    with tempfile.TemporaryDirectory(prefix="zv-reproducible-") as scratch:
        clone = os.path.join(scratch, "a", "zarvelin")
        subprocess.run([git, "clone", "-q", "--shared", "--no-checkout", args.source, clone],
                       check=True)
        subprocess.run([git, "-C", clone, "checkout", "-q", commit], check=True)
        tarball = os.path.join(scratch, "second", "build", "place", "zv")
        unpack_source_tarball(git, args.source, commit, tarball, 946684800)
        epoch = int(subprocess.run(["dpkg-parsechangelog", "-STimestamp"], cwd=clone,
                                   capture_output=True, text=True, check=True).stdout)
        first = make_package(clone, 0o022, jobs)
        second = make_package(tarball, 0o077, jobs)
        found = []
        for name in sorted(first):
            found += [f"{name}: {line}" for line in differences(first[name], second[name])]
        for line in found:
            print(line)
        expect(not found, "the clone and the source tarball give different packages")
        for member in ar_members(second["zarvelin"]):
            name, mtime = member[0], member[1]
            expect(mtime == epoch, f"{name} has the time {mtime}, not the changelog's {epoch}")
            if ".tar" in name:
                other = [e for e, (t, _) in tar_entries(member).items() if t != epoch]
                expect(not other, f"{name}: {other} have not the changelog's time {epoch}")
        listing = subprocess.run(["dpkg-deb", "-c", second["zarvelin"]], capture_output=True,
                                 text=True, check=True).stdout
        wrong = [line for line in listing.splitlines()
                 if line.startswith("d") and not line.startswith("drwxr-xr-x ")]
        expect(not wrong, f"folders not 0755 under umask 077: {wrong}")
        runs_as_nobody(second["zarvelin"])
        with open(first["zarvelin"], "rb") as stream:
            print(f"both builds: {hashlib.sha256(stream.read()).hexdigest()}")


FAKE_DPKG_QUERY = """#!/bin/sh
echo "$ZV_FAKE_STATUS"
"""
FAKE_APT_GET = """#!/bin/sh
echo "$*" >>"$ZV_FAKE_LOG"
"""


def deps(args):
    """make deps against stand-ins for dpkg-query and apt-get, on a PATH without sudo: a
    package whose triggers are pending counts as installed; without root the apt-get line to run
    as root is printed; as root apt-get waits for the package manager's lock."""
    if os.geteuid() != 0:
        raise Skip("the cases of root and of another user need root")
    with tempfile.TemporaryDirectory(prefix="zv-deps-") as scratch:
        os.chmod(scratch, 0o755)
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        for name, text in (("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", FAKE_APT_GET)):
            with open(os.path.join(bin_dir, name), "w") as stream:
                stream.write(text)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        for tool in ("grep", "id", "env"):
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        log = os.path.join(scratch, "apt.log")
        cases = (
            # status, as nobody, exit status, what stderr says, what apt-get was asked
            ("install ok triggers-pending", False, 0, "", []),
            ("install ok triggers-awaited", True, 0, "", []),
            ("hold ok installed", True, 0, "", []),
            ("unknown ok not-installed", True, 2,
             "apt-get update && apt-get install --no-install-recommends zv-a zv-b", []),
            ("deinstall ok config-files", False, 0, "",
             ["-q -o DPkg::Lock::Timeout=300 update",
              "-q -o DPkg::Lock::Timeout=300 install -y --no-install-recommends zv-a zv-b"]),
        )
        make = shutil.which("make")
        for status, as_nobody, code, said, asked in cases:
            if os.path.exists(log):
                os.remove(log)
            prefix = []
            if as_nobody:
                prefix = [shutil.which("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}",
                          "--clear-groups"]
            env = {"PATH": bin_dir, "ZV_FAKE_STATUS": status, "ZV_FAKE_LOG": log}
            result = subprocess.run(prefix + [make, "--no-print-directory", "-C", args.source,
                                              "deps", "PACKAGES=zv-a zv-b", "JOBS=1"],
                                    env=env, capture_output=True, text=True, timeout=60)
            print(f"{status}{' (nobody)' if as_nobody else ''}: status {result.returncode}")
            print(result.stderr.strip())
            expect(result.returncode == code, f"{status}: make deps ended with {result.returncode}")
            expect(said in result.stderr, f"{status}: stderr does not say {said!r}")
            ran = open(log).read().splitlines() if os.path.exists(log) else []
            expect(ran == asked, f"{status}: apt-get was asked {ran}, not {asked}")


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
    p.add_argument("--source", required=True)
    p.add_argument("--deb", required=True)
    p.add_argument("--jobs", type=int)
    p = commands.add_parser("contents")
    for option in ("--deb", "--version", "--arch", "--app-id"):
        p.add_argument(option, required=True)
    p = commands.add_parser("lintian")
    p.add_argument("--changes", required=True)
    p = commands.add_parser("deps")
    p.add_argument("--source", required=True)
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
         "deps": deps, "quiet": quiet}[args.check](args)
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
