#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh prefix of this test's own.

    msi_install.py MSI ZIP

Installs MSI quietly and checks what a Windows user gets: the zip's files in
Program Files\\Quintrel, quintrel.exe's version information, the Start menu
shortcut "Quintrel" to the installed program with the panel's icon, and the
installed-apps entry. The installed program then passes the zip's end-to-end
run (zip_end_to_end.py). The same installer run again, and an installer of
the same version built anew here from the zip's tree (a new product code),
each leave one installation. An installer of the next version, built here
too, replaces it and leaves one installation; uninstalling that leaves the
prefix as it was before the first install.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.realpath(__file__))
sys.dont_write_bytecode = True  # nothing left beside the sources
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from harness.waiting import Failure, check  # noqa: E402
from harness.wine import PRIVATE_DEV, WINE, WINESERVER, end_wine  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(HERE))
MAKE_MSI = os.path.join(SOURCE, "packaging", "windows", "make-msi.sh")
ICON = os.path.join(SOURCE, "packaging", "windows", "quintrel.ico")
PUBLISHER = "The Quintrel developers"
DESCRIPTION = "Control panel for an eight-servo, eight-output controller board"
INSTALL_DIR = r"C:\Program Files\Quintrel"
UNINSTALL = "software\\microsoft\\windows\\currentversion\\uninstall\\"
PRODUCTS = "software\\classes\\installer\\products\\"
# Generous: only tells a hang from a slow machine.
WINE_SECONDS = 300



class Prefix:
    """A Wine prefix run step by step where no serial device of this machine
    exists; each step waits for its wineserver to end, so the registry files
    are written and nothing of the step runs on."""

    def __init__(self, scratch):
        self.path = os.path.join(scratch, "prefix")
        self.log = os.path.join(scratch, "wine-steps.log")
        # No shortcut may reach this machine's own menus.
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d")

    def run(self, *commands):
        """Runs the Windows commands (lists of arguments) one after the
        other, in a new prefix made first; returns their exit statuses."""
        script = "\n".join(" ".join(_quote(arg) for arg in [WINE, *command]) + "; echo $?"
                           for command in commands)
        if not os.path.isdir(self.path):
            script = f'"{WINE}" wineboot --init >&2\n{script}'
        script += f'\n"{WINESERVER}" -w\n'
        with open(self.log, "a") as log:
            run = subprocess.Popen([PRIVATE_DEV, "--", "bash", "-c", script],
                                   env=self.env, stdout=subprocess.PIPE, stderr=log, text=True,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                statuses, _ = run.communicate(timeout=WINE_SECONDS)
            except subprocess.TimeoutExpired:
                raise Failure(f"Wine did not finish {commands} within {WINE_SECONDS} s")
            finally:
                end_wine(run)
        return [int(status) for status in statuses.split()]

    def drive_c(self, windows_path=""):
        """The Unix path of a path on drive C:."""
        check(windows_path == "" or windows_path[:3].upper() == "C:\\", f"{windows_path} is not on C:")
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def tree(self):
        """Every file and folder on drive C:, symbolic links not followed."""
        root = self.drive_c()
        found = set()
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), root))
        return found

    def registry(self):
        """HKEY_LOCAL_MACHINE's keys (in lower case) with their string values."""
        keys = {}
        values = None
        with open(os.path.join(self.path, "system.reg"), encoding="utf-8", errors="replace") as reg:
            for line in reg:
                if line.startswith("["):
                    values = keys.setdefault(_unescape(line[1:line.rindex("]")]).lower(), {})
                    continue
                value = re.match(r'"((?:[^"\\]|\\.)*)"=(?:str\(\d+\):)?"((?:[^"\\]|\\.)*)"$', line.rstrip("\n"))
                if value and values is not None:
                    values[_unescape(value.group(1))] = _unescape(value.group(2))
        return keys


def _quote(arg):
    return "'" + arg.replace("'", "'\\''") + "'"


def _unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def windows_path(unix_path):
    return "Z:" + os.path.realpath(unix_path).replace("/", "\\")


def entries(registry):
    """The installed-apps entries named Quintrel: {product code: values}."""
    return {key[len(UNINSTALL):]: values for key, values in registry.items()
            if key.startswith(UNINSTALL) and "\\" not in key[len(UNINSTALL):]
            and values.get("DisplayName") == "Quintrel"}


def version_info(exe):
    """quintrel.exe's version resource: the fixed file and product versions
    as four numbers each, and the string table."""
    with open(exe, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", f"{exe} is no PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    check(struct.unpack_from("<H", data, optional)[0] == 0x20B, "quintrel.exe is no 64-bit program")
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    check(resource_rva != 0, "quintrel.exe has no resources")

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise Failure(f"address {rva:#x} lies in no section")

    root = offset(resource_rva)

    def entry(directory, wanted=None):
        """The first entry of a resource directory, or the one with id wanted."""
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            if wanted is None or name == wanted:
                return target
        raise Failure(f"no resource {wanted}")

    RT_VERSION = 16
    language = entry(root + (entry(root + (entry(root, RT_VERSION) & 0x7FFFFFFF), 1) & 0x7FFFFFFF))
    rva, size = struct.unpack_from("<II", data, root + language)
    block = data[offset(rva):offset(rva) + size]

    def nodes(start, end):
        """(key, value bytes, text?, children start, end) of each node."""
        while start + 6 <= end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, start)
            if length == 0:
                return
            key_end = start + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[start + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            value_end = value_start + value_length * (2 if is_text else 1)
            yield key, block[value_start:value_end], is_text, (value_end + 3) & ~3, start + length
            start = (start + length + 3) & ~3

    (key, fixed, _, children, end), = nodes(0, len(block))
    check(key == "VS_VERSION_INFO", f"the version resource is {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    check(signature == 0xFEEF04BD, "the version resource has no fixed part")
    strings = {}
    for key, _, _, table_start, table_end in nodes(children, end):
        if key == "StringFileInfo":
            for _, _, _, start, stop in nodes(table_start, table_end):
                for name, value, _, _, _ in nodes(start, stop):
                    strings[name] = value.decode("utf-16-le").rstrip("\0")

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), strings


def section_names(path):
    """The names of a PE file's sections; a long one ("/N") is looked up in
    the COFF string table."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", f"{path} is no PE file")
    sections, symbols_at, symbols, optional_size = struct.unpack_from("<2xH4xIIH", data, pe + 4)
    strings_at = symbols_at + 18 * symbols
    names = []
    for i in range(sections):
        raw = data[pe + 24 + optional_size + 40 * i:][:8].rstrip(b"\0")
        if raw.startswith(b"/") and symbols_at:
            start = strings_at + int(raw[1:])
            raw = data[start:data.index(b"\0", start)]
        names.append(raw.decode("latin-1"))
    return names


def shortcut(lnk):
    """A shell link's target path, working folder and icon file."""
    with open(lnk, "rb") as f:
        data = f.read()
    check(struct.unpack_from("<I", data)[0] == 0x4C, f"{lnk} is no shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # an item id list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # link info, with the local path
        size, _, info_flags, _, path_at = struct.unpack_from("<5I", data, at)
        if info_flags & 0x1:
            target = data[at + path_at:data.index(b"\0", at + path_at)].decode("latin-1")
        at += size
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & 0x80 else 1
            raw = data[at + 2:at + 2 + count * width]
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return target, strings.get("folder"), strings.get("icon")


def next_version(version):
    major, minor, patch = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{patch + 1}"


def start_menu_links(prefix):
    """Every "Quintrel.lnk" in a Start menu's Programs folder. Wine puts a
    per-machine package's shortcuts into the user's menu, Windows into the
    machine's."""
    found = []
    for folder, _, files in os.walk(prefix.drive_c()):
        if os.path.normpath(folder).endswith(os.path.join("Start Menu", "Programs")) and "Quintrel.lnk" in files:
            found.append(os.path.join(folder, "Quintrel.lnk"))
    return found


def check_installed(prefix, tree, version):
    """The installation of version, with the files of the zip's tree."""
    installed = prefix.drive_c(INSTALL_DIR)
    want = {os.path.relpath(os.path.join(folder, name), tree)
            for folder, _, files in os.walk(tree) for name in files}
    have = {os.path.relpath(os.path.join(folder, name), installed)
            for folder, _, files in os.walk(installed) for name in files}
    check(have == want, f"installed files differ from the zip's: missing {sorted(want - have)}, "
                        f"extra {sorted(have - want)}")
    for name in want:
        with open(os.path.join(tree, name), "rb") as a, open(os.path.join(installed, name), "rb") as b:
            check(a.read() == b.read(), f"the installed {name} is not the zip's")
        if name.endswith((".exe", ".dll")):
            debug = [section for section in section_names(os.path.join(installed, name))
                     if section.startswith(".debug")]
            check(debug == [], f"{name} ships debug information: {debug}")

    links = start_menu_links(prefix)
    check(len(links) == 1, f"{len(links)} Start menu shortcuts Quintrel.lnk: {links}")
    target, folder, icon = shortcut(links[0])
    check(target is not None and target.lower() == (INSTALL_DIR + r"\quintrel.exe").lower(),
          f"the shortcut points at {target}")
    check(folder is not None and folder.rstrip("\\").lower() == INSTALL_DIR.lower(),
          f"the shortcut starts in {folder}")
    with open(ICON, "rb") as f:
        icon_bytes = f.read()
    check(icon is not None and os.path.isfile(prefix.drive_c(icon)), f"the shortcut's icon {icon} is no file")
    with open(prefix.drive_c(icon), "rb") as f:
        check(f.read() == icon_bytes, "the shortcut's icon is not the panel's")

    registry = prefix.registry()
    found = entries(registry)
    check(len(found) == 1, f"{len(found)} installed-apps entries Quintrel")
    (code, values), = found.items()
    for name, value in (("DisplayVersion", version), ("Publisher", PUBLISHER),
                        ("UninstallString", f"MsiExec.exe /X{code.upper()}")):
        check(values.get(name, "").lower() == value.lower(), f'the entry\'s {name} is "{values.get(name)}"')
    location = values.get("InstallLocation", "")
    check(location.rstrip("\\").lower() == INSTALL_DIR.lower(), f'the entry\'s InstallLocation is "{location}"')
    # The list shows a package's ARPPRODUCTICON, which it finds in the
    # product's registration.
    products = [values for key, values in registry.items()
                if key.startswith(PRODUCTS) and values.get("ProductName") == "Quintrel"]
    check(len(products) == 1, f"{len(products)} registered products Quintrel")
    product_icon = products[0].get("ProductIcon", "")
    check(product_icon and os.path.isfile(prefix.drive_c(product_icon)), f"the entry's icon {product_icon!r} is no file")
    with open(prefix.drive_c(product_icon), "rb") as f:
        check(f.read() == icon_bytes, "the entry's icon is not the panel's")
    return code


def check_version_info(exe, version, licence):
    file_version, product_version, strings = version_info(exe)
    numbers = tuple(int(part) for part in version.split(".")) + (0,)
    check(file_version == numbers, f"file version {file_version}")
    check(product_version == numbers, f"product version {product_version}")
    with open(licence) as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright"))
    for name, value in (("ProductName", "Quintrel"), ("CompanyName", PUBLISHER), ("FileDescription", DESCRIPTION),
                        ("FileVersion", version), ("ProductVersion", version), ("LegalCopyright", copyright_line),
                        ("OriginalFilename", "quintrel.exe")):
        check(strings.get(name) == value, f'the version information\'s {name} is "{strings.get(name)}"')


def run(msi, zip_path):
    name = re.fullmatch(r"quintrel-(\d+\.\d+\.\d+)-win64\.msi", os.path.basename(msi))
    check(name is not None, f"{msi} is not named quintrel-VERSION-win64.msi")
    version = name.group(1)
    scratch = tempfile.mkdtemp(prefix="quintrel-msi-")
    builders = []
    try:
        # Wine links the prefix's shell folders into the home folder.
        os.makedirs(os.path.join(scratch, "home"))
        os.environ["HOME"] = os.path.join(scratch, "home")
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(scratch)
        tree = os.path.join(scratch, os.path.splitext(os.path.basename(zip_path))[0])
        check(os.path.splitext(os.path.basename(zip_path))[0] == f"quintrel-{version}-win64",
              f"{zip_path} is not of version {version}")
        rebuilt = os.path.join(scratch, "rebuilt", os.path.basename(msi))
        upgrade = os.path.join(scratch, f"quintrel-{next_version(version)}-win64.msi")
        os.makedirs(os.path.dirname(rebuilt))
        for built_version, path in ((version, rebuilt), (next_version(version), upgrade)):
            builders.append(subprocess.Popen(["bash", MAKE_MSI, tree, built_version, PUBLISHER, path],
                                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))

        def built(builder, path):
            output, _ = builder.communicate()
            check(builder.returncode == 0, f"building {os.path.basename(path)} failed: {output}")

        prefix = Prefix(scratch)
        check(prefix.run() == [], "Wine's set-up failed")
        before = prefix.tree()

        check(prefix.run(["msiexec", "/i", windows_path(msi), "/qn"]) == [0], "msiexec /i failed")
        first = check_installed(prefix, tree, version)
        exe = os.path.join(prefix.drive_c(INSTALL_DIR), "quintrel.exe")
        check_version_info(exe, version, os.path.join(prefix.drive_c(INSTALL_DIR), "LICENSE.txt"))
        print(f"PASS: {os.path.basename(msi)} installed as {first}")

        done = subprocess.run([sys.executable, os.path.join(HERE, "zip_end_to_end.py"), "--installed",
                               prefix.drive_c(INSTALL_DIR), prefix.path])
        check(done.returncode == 0, "the installed panel's end-to-end run failed")
        print("PASS: the installed panel's end-to-end run")

        check(prefix.run(["msiexec", "/i", windows_path(msi), "/qn"]) == [0], "msiexec /i once more failed")
        check(check_installed(prefix, tree, version) == first, "installing once more changed the product code")
        print(f"PASS: {os.path.basename(msi)} installed once more leaves one entry")

        built(builders[0], rebuilt)
        check(prefix.run(["msiexec", "/i", windows_path(rebuilt), "/qn"]) == [0], "msiexec /i of the rebuilt failed")
        same = check_installed(prefix, tree, version)
        check(same != first, "the rebuilt installer kept the product code")
        print(f"PASS: {os.path.basename(msi)} built anew replaced it as {same}")

        built(builders[1], upgrade)
        check(prefix.run(["msiexec", "/i", windows_path(upgrade), "/qn"]) == [0], "msiexec /i of the upgrade failed")
        second = check_installed(prefix, tree, next_version(version))
        check(second != same, "the upgrade kept the product code")
        print(f"PASS: {os.path.basename(upgrade)} replaced it as {second}")

        check(prefix.run(["msiexec", "/x", windows_path(upgrade), "/qn"]) == [0], "msiexec /x failed")
        # Windows always has its Installer folder; Wine makes it at the
        # first install.
        left = sorted(path for path in prefix.tree() - before
                      if path != "windows/Installer" or os.listdir(prefix.drive_c(r"C:\windows\Installer")))
        check(left == [], f"uninstalling left {left}")
        check(start_menu_links(prefix) == [], "uninstalling left the shortcut")
        check(entries(prefix.registry()) == {}, "uninstalling left the installed-apps entry")
        print("PASS: uninstalled without a trace on drive C:")
    except Failure:
        log = os.path.join(scratch, "wine-steps.log")
        if os.path.exists(log):
            with open(log) as f:
                print("Wine said:", f.read()[-4000:], file=sys.stderr)
        raise
    finally:
        for builder in builders:
            if builder.poll() is None:
                builder.kill()
                builder.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        run(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("PASS: the Windows installer under Wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
