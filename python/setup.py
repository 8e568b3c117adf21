"""Builds quorvan._quorvan: the engine's sources (distributions/, executor/,
power/), the power curves (plot/) and the module's binding (src/), compiled
from the checkout that holds this folder with the program's flags, so that
every number is the command line's bit for bit: -ffp-contract=off, no
fast-math, -O3 as CMake's Release build. Offline; the sources compile on the
processor's cores."""

import glob
import os
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
# The checkout's root: this folder's parent, or QUORVAN_SOURCE_DIR.
ROOT = Path(os.environ.get("QUORVAN_SOURCE_DIR", HERE.parent)).resolve()

FLAGS = ["-std=c++20", "-O3", "-DNDEBUG", "-Wall", "-Wextra", "-Wpedantic", "-ffp-contract=off", "-fno-fast-math",
         "-fvisibility=hidden", "-pthread"]


def engine_sources():
    found = []
    for folder in ("distributions", "executor", "power", "plot"):
        found += sorted(glob.glob(str(ROOT / folder / "*.cpp")))
    if not found:
        raise SystemExit(f"quorvan: no engine sources under {ROOT} (set QUORVAN_SOURCE_DIR to the checkout)")
    return found


class EngineBuild(build_ext):
    """Compiles the engine's sources (outside this folder, so not listed as
    the extension's own) one per core, and links them into the extension."""

    def build_extension(self, ext):
        def compile_one(source):
            return self.compiler.compile([source], output_dir=self.build_temp, include_dirs=ext.include_dirs,
                                         extra_postargs=FLAGS)

        with ThreadPoolExecutor(os.cpu_count() or 1) as pool:
            objects = [obj for objs in pool.map(compile_one, engine_sources()) for obj in objs]
        ext.extra_objects = objects
        # Linked again whenever an engine source or header is newer than the
        # extension, not only when the binding's own source is.
        ext.depends = engine_sources() + sorted(glob.glob(str(ROOT / "*" / "*.h")))
        super().build_extension(ext)


os.chdir(HERE)
setup(
    ext_modules=[Extension(
        "quorvan._quorvan",
        sources=["src/module.cpp"],
        include_dirs=[str(ROOT), pybind11.get_include()],
        language="c++",
        extra_compile_args=FLAGS,
        extra_link_args=["-pthread"],
    )],
    cmdclass={"build_ext": EngineBuild},
)
