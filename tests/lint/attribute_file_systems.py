"""Every document that says where re-stamping clears the DOS attributes names the same file
systems, and they are the ones the file services know a way to clear them on.

Usage: attribute_file_systems.py SOURCE_DIR"""

import os
import re
import sys

# How the documents call each kind of file system that keeps DOS attributes.
NAMES = {"Fat": "FAT", "ExFat": "exFAT", "Ntfs": "NTFS", "Smb": "SMB", "SmbLegacy": "SMB"}
# Kinds without DOS attributes of their own.
WITHOUT = {"Unknown", "Plain"}
DOCUMENTS = ("README.md", "resources/zarvelin.hlp", "packaging/zarvelin.1",
             "packaging/zarvelin.metainfo.xml.in")


def kinds_with_attributes(source):
    with open(os.path.join(source, "platform/dosfs/fs_kind.h")) as header:
        body = re.search(r"enum class FsKind \{(.*?)\};", header.read(), re.S).group(1)
    kinds = re.findall(r"^\s*(\w+),", body, re.M)
    unnamed = [kind for kind in kinds if kind not in NAMES and kind not in WITHOUT]
    if unnamed:
        sys.exit(f"no document name for the file system kinds {unnamed}: add them to NAMES")
    return [NAMES[kind] for kind in kinds if kind not in WITHOUT]


def named_in(path):
    """The file systems of the sentence that tells of the hidden and archive attributes."""
    with open(path) as document:
        text = document.read()
    text = re.sub(r"<[^>]+>", " ", text).replace("\\-", "-")
    text = " ".join(line for line in text.splitlines() if not line.startswith("."))
    text = re.sub(r"\s+", " ", text)
    sentences = [s for s in re.split(r"(?<=\.)\s", text) if "hidden" in s and "archive" in s
                 and re.search(r"\b(FAT|NTFS|SMB)\b", s)]
    if len(sentences) != 1:
        sys.exit(f"{path}: {len(sentences)} sentences tell which file systems keep attributes")
    names = []
    for name in re.findall(r"\b(FAT|exFAT|NTFS|SMB)\b", sentences[0]):
        if name not in names:
            names.append(name)
    return names


def main():
    source = sys.argv[1]
    wanted = []
    for name in kinds_with_attributes(source):
        if name not in wanted:
            wanted.append(name)
    failed = False
    for document in DOCUMENTS:
        names = named_in(os.path.join(source, document))
        if names != wanted:
            print(f"{document} names {names}; the file services clear attributes on {wanted}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
