"""Builds quorvan._quorvan with CMake from the checkout that holds this
folder (or QUORVAN_SOURCE_DIR): the engine, the shared rendering and the plots
compiled once, with the program's flags (-ffp-contract=off, no fast-math,
CMake's Release build), and the binding (src/module.cpp) linked against
them, so that every number is the command line's bit for bit. Offline; the
sources compile on the processor's cores."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
# The checkout's root: this folder's parent, or QUORVAN_SOURCE_DIR.
ROOT = Path(os.environ.get("QUORVAN_SOURCE_DIR", HERE.parent)).resolve()


class CMakeBuild(build_ext):
    """Configures the checkout for the hosts alone (no command line, no tests)
    with the module on, builds the module's target and puts the binary where
    setuptools packs the extension."""

    def build_extension(self, ext):
        if not (ROOT / "CMakeLists.txt").is_file():
            raise SystemExit(f"quorvan: no CMakeLists.txt in {ROOT} (set QUORVAN_SOURCE_DIR to the checkout)")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DQUORVAN_FRONT_ENDS=OFF", "-DQUORVAN_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        try:  # pybind11 installed by pip knows where its CMake files are
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except (ImportError, AttributeError):
            pass
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "quorvan_python", f"-j{os.cpu_count() or 1}"],
                       check=True)
        built = next((build / "python" / "quorvan").glob("_quorvan*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


os.chdir(HERE)
setup(
    ext_modules=[Extension("quorvan._quorvan", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
