from os import PathLike
from typing import Any, Literal, Sequence, overload

import numpy as np
import numpy.typing as npt

LARGEST_SAMPLE_SIZE: int

_Number = float | int
_Numbers = npt.ArrayLike

def tests() -> dict[str, str]: ...
class Keywords(dict[str, Any]):
    test: str
    title: str
    size_counts: str
    method: str

def keywords(test: str) -> Keywords: ...

# The design keywords (level, groups, levels_a, levels_b, interactions,
# treatments, df1, c1, c0, p1, ratio, ...) and the effect keywords (effects,
# range, delta, f, difference, d, c, rho, p2, sd, ...) are those of the
# test's catalogue entry: quorvan.keywords(test).
@overload
def power(test: str, n: int, **design: _Number | bool | Sequence[float]) -> float: ...
@overload
def power(test: str, n: _Numbers, **design: _Numbers | bool) -> float | npt.NDArray[np.float64]: ...
class SampleSize(int):
    sustained: int | None
    checked: int | None
    def __new__(cls, size: int, sustained: int | None = ..., checked: int | None = ...) -> SampleSize: ...

@overload
def sample_size(test: str, power: float, **design: _Number | bool | Sequence[float]) -> SampleSize: ...
@overload
def sample_size(test: str, power: _Numbers, **design: _Numbers | bool) -> SampleSize | npt.NDArray[np.int64]: ...

def answer(test: str, n: int, **design: _Number | bool | Sequence[float]) -> dict[str, Any]: ...

class Table(dict[str, npt.NDArray[np.generic]]):
    ending: Literal["complete", "reached", "out_of_reach", "noncentrality_unusable"]
    reached_size: int | None
    sustained_size: int | None
    checked_size: int | None
    method: str
    quantities: dict[str, float]
    meanings: dict[str, str]
    tables: dict[str, dict[str, Any]]

def table(test: str, *, power: float | None = ..., sizes: tuple[int, int] | tuple[int, int, int] | None = ...,
          **design: _Number | bool | Sequence[float]) -> Table: ...
def detectable_effect(test: str, n: int, power: float, **design: _Number | bool) -> dict[str, float | None]: ...
def smallest_parameter(test: str, parameter: str, n: int, power: float,
                       **design: _Number | bool | str) -> dict[str, float | str | None]: ...

class Plot:
    svg: str
    def _repr_svg_(self) -> str: ...
    def save(self, path: str | PathLike[str], force: bool = ...) -> None: ...

def plot(test: str, *, power: float | None = ..., sizes: tuple[int, int] | tuple[int, int, int] | None = ...,
         against: Literal["effect", "delta"] | None = ..., effect_range: tuple[float, float] | None = ...,
         n: int | Sequence[int] | None = ..., **design: _Numbers | bool) -> Plot: ...
