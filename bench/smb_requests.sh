#!/bin/sh
# Counts the SMB requests a directory run sends a file beside find -exec touch, on a Samba share
# mounted by the kernel's SMB 3.1.1 client inside user-mode Linux, as the client counts them.
# Usage: bench/smb_requests.sh BUILD_DIR (built beforehand, with its tests). Says so and succeeds
# where no guest or share can be had.
set -u
build=$(cd "${1:?usage: bench/smb_requests.sh BUILD_DIR}" && pwd)
tool=$build/zv_smb_requests
if [ ! -x "$tool" ]; then
    echo "smb_requests.sh: $tool is missing; build $build first" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
sh "$here/../tests/uml/uml_run.sh" --need loop --need cifs --tool smbd --tool smbpasswd \
    --tool mkfs.ext4 -- "$tool" | grep -v -e '^Halting' -e '^reboot:'
exit 0
