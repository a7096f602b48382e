"""Builds the Debian package of a build tree and checks it; runs a validator that must stay quiet.

Usage:
  check_package.py build --cpack CPACK --config CPackConfig.cmake --deb PATH
  check_package.py contents --deb PATH --version V --arch A --libdir DIR --app-id ID
  check_package.py lintian --deb PATH
  check_package.py quiet [--allow-output] COMMAND...
Exit status 0 when the check passed, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


class Failure(Exception):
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
    description = field(args.deb, "Description").splitlines()
    expect(description[0] == "change the date and time stamp of files",
           f"the synopsis is {description[0]!r}")
    expect(len(description) >= 3 and all(line.startswith(" ") for line in description[1:]),
           "no extended description")
    depends = field(args.deb, "Depends")
    print(f"Depends: {depends}")
    for library in ("libc6", "libqt6widgets6", "libqt6network6", "libx11-6", "libstdc++6"):
        expect(re.search(rf"(^|, ){re.escape(library)}( |,|$)", depends),
               f"Depends does not name {library}: {depends}")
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
    for option in ("--deb", "--version", "--arch", "--libdir", "--app-id"):
        p.add_argument(option, required=True)
    p = commands.add_parser("lintian")
    p.add_argument("--deb", required=True)
    p = commands.add_parser("quiet")
    p.add_argument("--allow-output", action="store_true",
                   help="output is shown but does not fail the check; the status does")
    p.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    try:
        {"build": build, "contents": contents, "lintian": lintian, "quiet": quiet}[args.check](args)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print(f"FAILED: {error}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
