#!/usr/bin/python3
"""The packages as a distribution and a user get them, and the same bytes
from the same source in any folder.

  package_tests.py debian FOLDER
      scripts/package makes the Debian source package and the binary one
      (lintian --pedantic finds no error and no warning) in FOLDER/first;
      the source package is then unpacked into another folder and built
      there again, binary packages only, as a build machine does. Both
      builds' .deb files are the same, byte for byte. FOLDER/built/ then
      holds the second build's .deb, for the tests of the installed
      program.
  package_tests.py windows-zip ZIP FOLDER
      The Windows zip is made again from a copy of the source in FOLDER,
      configured and built there from nothing, and is the same as ZIP.

SOURCE_DATE_EPOCH is the last commit's time, as scripts/package takes it."""

import filecmp
import glob
import os
import shutil
import subprocess
import sys

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def run(argv, **kw):
    """Runs argv; its output is shown only when it fails."""
    print("+", " ".join(argv), flush=True)
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if r.returncode != 0:
        print(r.stdout[-20000:])
        raise subprocess.CalledProcessError(r.returncode, argv)


def environment():
    epoch = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], check=True, capture_output=True,
                           text=True).stdout.strip()
    env = dict(os.environ, SOURCE_DATE_EPOCH=epoch, CCACHE_DISABLE="1")
    # Nothing of the caller's build reaches these builds.
    for name in ("CMAKE_CXX_COMPILER_LAUNCHER", "CXXFLAGS", "LDFLAGS", "DEB_BUILD_OPTIONS"):
        env.pop(name, None)
    return env


def same_files(first, second, what):
    if filecmp.cmp(first, second, shallow=False):
        print(f"{what}: the same bytes")
        return True
    print(f"{what}: {first} and {second} differ")
    if shutil.which("diffoscope"):
        subprocess.run(["diffoscope", first, second])
    return False


def debian(folder):
    env = environment()
    shutil.rmtree(folder, ignore_errors=True)
    first = os.path.join(folder, "first")
    run([os.path.join(SOURCE, "scripts", "package"), "--debian", first], env=env)
    [dsc] = glob.glob(os.path.join(first, "*.dsc"))
    # Another folder, of another name and depth, from the source package.
    unpacked = os.path.join(folder, "again", "elsewhere", "tokotoko-bell")
    os.makedirs(os.path.dirname(unpacked))
    run(["dpkg-source", "-x", dsc, unpacked], env=env)
    run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=unpacked,
        env=dict(env, DEB_BUILD_OPTIONS="parallel=4"))
    again = os.path.dirname(unpacked)
    same = True
    for deb in sorted(glob.glob(os.path.join(first, "*.deb"))):
        same &= same_files(deb, os.path.join(again, os.path.basename(deb)), os.path.basename(deb))
    built = os.path.join(folder, "built")
    os.makedirs(built)
    for deb in glob.glob(os.path.join(again, "tokotoko-bell_*.deb")):
        shutil.copy(deb, built)
    return same


def windows_zip(zip_path, folder):
    env = environment()
    shutil.rmtree(folder, ignore_errors=True)
    source = os.path.join(folder, "source")
    run([os.path.join(SOURCE, "scripts", "package"), "--source", source], env=env)
    run(["cmake", "--preset", "windows", "-DBUILD_TESTING=OFF"], cwd=source, env=env)
    run(["cmake", "--build", "--preset", "windows", "-j", "4", "--target", "windows_zip"], cwd=source, env=env)
    again = os.path.join(source, "build-windows", os.path.basename(zip_path))
    return same_files(zip_path, again, os.path.basename(zip_path))


if __name__ == "__main__":
    if sys.argv[1] == "debian":
        ok = debian(os.path.abspath(sys.argv[2]))
    else:
        ok = windows_zip(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    sys.exit(0 if ok else 1)
