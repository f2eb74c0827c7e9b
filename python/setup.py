"""Builds the extension zelexp._core with the project's CMake build, from the source tree.

The project's root (the folder above this one, or ZELEXP_SOURCE_DIR) is
configured with its libraries and the Python package only, for the
interpreter running this build; the extension and the project's shared
libraries are then copied into the package, where the extension finds the
libraries through its $ORIGIN rpath. Build jobs: ZELEXP_JOBS (default 4).
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def source_root():
    root = os.environ.get("ZELEXP_SOURCE_DIR", os.path.dirname(HERE))
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")) or not os.path.isdir(os.path.join(root, "extras")):
        raise RuntimeError(f"zelexp: the project's source tree is not at {root}; install from the source tree "
                           f"(pip install --no-build-isolation ./python) or set ZELEXP_SOURCE_DIR")
    return root


def project_version(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise RuntimeError("zelexp: no project version in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        root = source_root()
        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = os.environ.get("ZELEXP_JOBS", "4")
        configure = [
            "cmake", "-S", root, "-B", build_dir,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DZELEXP_BUILD_TESTS=OFF", "-DZELEXP_BUILD_BENCH=OFF", "-DZELEXP_BUILD_TOOLS=OFF",
            "-DZELEXP_BUILD_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
            # The libraries and the extension find each other beside themselves.
            "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
        ]
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "zelexp_python", "-j", jobs])

        target = os.path.abspath(self.get_ext_fullpath(ext.name))
        package_dir = os.path.dirname(target)
        os.makedirs(package_dir, exist_ok=True)
        built = glob.glob(os.path.join(build_dir, "python", "zelexp", "_core*.so"))
        if len(built) != 1:
            raise RuntimeError(f"zelexp: expected one built extension, found {built}")
        shutil.copyfile(built[0], target)
        # The shared libraries under the names the extension asks for (their
        # sonames), as the CMake build lists them.
        with open(os.path.join(build_dir, "python", "bundled-libraries.txt"), encoding="utf-8") as listing:
            for library in filter(None, (line.strip() for line in listing)):
                shutil.copyfile(os.path.realpath(library), os.path.join(package_dir, os.path.basename(library)))

setup(
    version=project_version(source_root()),
    ext_modules=[Extension("zelexp._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
