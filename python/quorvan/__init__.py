"""QUORVAN: the exact power of statistical tests, from Python.

Every number comes from QUORVAN's engine, the same code and compiler flags as
the ``quorvan`` command line, so each power equals the command line's csv
output bit for bit.

The tests are those of the engine's catalogue (``quorvan.tests()``); each is
described by keyword arguments named as the command line's options, without
the dashes and with ``_`` for ``-``:

- the design: ``level`` (default 0.05) and the test's own parameters, e.g.
  ``groups`` (anova), ``levels_a``, ``levels_b``, ``interactions``,
  ``effect="a"|"b"|"interaction"`` (twoway), ``treatments`` (blocks),
  ``df1``, ``c1``, ``c0`` (ftest), ``p1``, ``ratio``, ``no_correction``
  (proportions), ``ratio`` (ttest), ``alternative="two-sided"|"greater"|"less"``
  (paired, ttest, onesample, proportions), ``predictors``, ``tested``
  (regression), ``df`` (chisq); flags are ``True`` or ``False``; lists
  (``between``, ``within``, ``sd`` of mixed) are sequences or one number,
  matrices (``cell_means``, ``correlation`` of mixed) sequences read row by
  row or arrays of rows;
- the effect, one way: ``effects`` (with ``sd``), ``range`` (with ``sd``),
  ``delta``, ``f``, ``cell_means`` (with ``sd``), ``difference`` (with
  ``sd``), ``d``, ``c``, ``rho``, ``p2``, ``f2``, ``r2``, ``r2_full`` (with
  ``r2_reduced``), ``w``, as the test takes them (``quorvan.keywords(test)``).

Functions: :func:`power`, :func:`sample_size`, :func:`table`,
:func:`detectable_effect`, :func:`smallest_parameter`, :func:`plot`. Bad input raises ``ValueError``
(``TypeError`` for a value of the wrong type) with the command line's message.
Long computations release the GIL, use the processor's cores as the command
line does, and stop on Ctrl-C with ``KeyboardInterrupt``.
"""

from __future__ import annotations

import decimal as _decimal
import numbers as _numbers
import operator as _operator

import numpy as _np

from . import _quorvan

__all__ = ["tests", "keywords", "power", "sample_size", "SampleSize", "table", "detectable_effect",
           "smallest_parameter", "plot", "Table", "Plot", "LARGEST_SAMPLE_SIZE"]

#: The largest sample size: sizes are 32-bit signed integers.
LARGEST_SAMPLE_SIZE = _quorvan.largest_sample_size()

_CATALOGUE = {entry["name"]: entry for entry in _quorvan.catalogue()}
_MAX_EFFECTS = 50

_FLAG = ("True or False", None)
_ANY_NUMBER = ("a finite number", lambda x: x == x)


def _accepts_of(spec):
    """What a parameter takes, from the engine's description: (its words, its
    check): the words of a choice, (lowest, highest) of a whole number, or a
    check of a float or a float array."""
    if spec["kind"] == "flag":
        return _FLAG
    if spec["kind"] == "choice":
        # A word of the design's own (an effect's name): the engine refuses those it does not have.
        return (spec["accepts"], None if spec["open_words"] else tuple(word for word, _ in spec["choices"]))
    if spec["whole"]:
        return (spec["accepts"], (int(spec["low"]), int(spec["high"])))
    low, high = spec["low"], spec["high"]

    def check(x):
        inside = ((x > low) if spec["low_open"] else (x >= low)) & ((x < high) if spec["high_open"] else (x <= high))
        return inside & (x != 0) if spec["nonzero"] else inside
    return (spec["accepts"], check)


# Each test's parameters and ways as (keyword, description) and (keyword,
# takes_sd); the ways by their keywords ("r2_full"), the engine's names
# ("r2-full") being the command line's options and csv header.
for _entry in _CATALOGUE.values():
    _entry["level"] = _entry["parameters"][0]
    _entry["parameters"] = [(spec["name"], spec) for spec in _entry["parameters"][1:]]
    _entry["way_specs"] = {way["name"].replace("-", "_"): way for way in _entry["ways"]}
    _entry["ways"] = [(way["name"].replace("-", "_"), way["takes_sd"]) for way in _entry["ways"]]
    _entry["single_measure"] = _entry["single_measure"].replace("-", "_")
    _entry["swept"] = {word: way.replace("-", "_") for word, way in _entry["swept"].items()}
_ANY_ENTRY = next(iter(_CATALOGUE.values()))
_LEVEL_ACCEPTS = _accepts_of(_ANY_ENTRY["level"])
_SD_ACCEPTS = _accepts_of(_ANY_ENTRY["companions"]["sd"])
_REDUCED_ACCEPTS = _accepts_of(_ANY_ENTRY["companions"]["r2_reduced"])
_POSITIVE_WHOLE = ("a whole number from 1 to 2147483647", (1, LARGEST_SAMPLE_SIZE))
_FRACTION = ("a number strictly between 0 and 1", lambda x: (x > 0) & (x < 1))


def _way_accepts(entry, way):
    spec = entry["way_specs"].get(way)
    return _accepts_of(spec) if spec is not None and spec["kind"] == "number" else _ANY_NUMBER


def tests():
    """The tests of the catalogue.

    Returns
    -------
    dict
        For each test name (``"anova"``, ...), its title, e.g. ``"one-way
        analysis of variance: K groups of N"``.
    """
    return {name: entry["title"] for name, entry in _CATALOGUE.items()}


def keywords(test):
    """The keyword arguments a test takes.

    Parameters
    ----------
    test : str
        A test of the catalogue, e.g. ``"anova"``.

    Returns
    -------
    dict
        ``"design"``: its design parameters (``level`` first); ``"effect"``:
        the ways its effect may be given, the usual first; ``"sd"``: the ways
        that go with ``sd``; ``"r2_reduced"``: the way that goes with
        ``r2_reduced`` (``r2_full``), if the test has it; ``"described"``:
        for each keyword its kind, the values it accepts in words, its
        default, its meaning and its label. Shown, it lists them one per
        line.

    Examples
    --------
    >>> print(repr(quorvan.keywords("onesample")).splitlines()[1])
      n counts: in all; method: exact noncentral t
    >>> quorvan.keywords("onesample")["effect"]
    ['d', 'difference']
    """
    entry = _test_entry(test)
    ways = entry["way_specs"]
    described = {"level": entry["level"], **dict(entry["parameters"]), **ways}
    for name in _companions(entry):
        described[name] = entry["companions"][name]
    return Keywords(test, entry, {
            "design": ["level"] + [name for name, _ in entry["parameters"]],
            "effect": [name for name, _ in entry["ways"]],
            "sd": [name for name, takes_sd in entry["ways"] if takes_sd],
            "r2_reduced": [name for name, spec in ways.items() if spec["companion"] == "r2_reduced"],
            "described": {name: {key: spec[key] for key in ("kind", "accepts", "default", "default_words",
                                                             "meaning", "label")}
                          for name, spec in described.items()}})


class Keywords(dict):
    """The keywords of a test (see :func:`keywords`), shown as a reader
    needs them: the test, what ``n`` counts and the method, then one line
    per keyword with what it accepts, its default and its meaning."""

    def __init__(self, test, entry, content):
        super().__init__(content)
        self.test = test
        self.title = entry["title"]
        self.size_counts = entry["size_counted"]
        self.method = entry["method"]

    def __repr__(self):
        lines = [f"{self.test}: {self.title}", f"  n counts: {self.size_counts}; method: {self.method}"]
        for group, names in (("design", self["design"]), ("effect, one way", self["effect"])):
            lines.append(f"  {group}:")
            for name in names:
                spec = self["described"][name]
                default = f"; {spec['default_words']}" if spec["default_words"] else ""
                lines.append(f"    {name}: {spec['accepts']}{default}. {spec['meaning']}")
        for companion in ("sd", "r2_reduced"):
            if self[companion]:
                spec = self["described"][companion]
                lines.append(f"  {companion} (with {', '.join(self[companion])}): {spec['accepts']}. {spec['meaning']}")
        return "\n".join(lines)


def _companions(entry):
    """The keywords that go with some of the test's ways (sd, r2_reduced) and
    are not design parameters of the test."""
    return entry["effect_companions"]


# ---- Reading the arguments ----

def _float(value):
    """float(value), an integer beyond the doubles' range going to an infinity of its sign."""
    try:
        return float(value)
    except OverflowError:
        return _np.inf if value > 0 else -_np.inf


def _text(value):
    """A value as the command line would show it: 3, 0.25, 1e-07, nan, 1e+400;
    a word as it is, a list of values separated by commas."""
    if isinstance(value, (bool, _np.bool_, str)):
        return str(value)
    if isinstance(value, list):
        return ",".join(_text(v) for v in value)
    if isinstance(value, _numbers.Integral):
        if abs(int(value)) >= 10 ** 17:
            return format(_decimal.Decimal(int(value)).normalize(), "g")
        return str(int(value))
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def _reject(name, value, accepts, listed=False):
    more = ", or several separated by commas" if listed else ""
    raise ValueError(f"{name} '{_text(value)}': expects {accepts[0]}{more}")


def _test_entry(test):
    if not isinstance(test, str):
        raise TypeError(f"test: expects a test's name as a string, not {type(test).__name__}")
    entry = _CATALOGUE.get(test)
    if entry is None:
        names = list(_CATALOGUE)
        raise ValueError(f"test '{test}': expects one of {', '.join(names[:-1])} or {names[-1]}")
    return entry


def _real(name, value):
    """A real number (not a bool): its float, or TypeError."""
    if isinstance(value, (bool, _np.bool_)) or not isinstance(value, _numbers.Real):
        raise TypeError(f"{name}: expects a number, not {type(value).__name__}")
    return _float(value)


def _choice(name, value, accepts):
    """One of the words of a choice, or ValueError (TypeError for a non-string)."""
    if not isinstance(value, str):
        raise TypeError(f"{name}: expects one of {accepts[0]} as a string, not {type(value).__name__}")
    if accepts[1] is not None and value not in accepts[1]:
        raise ValueError(f"{name} '{value}': expects {accepts[0]}")
    return value


def _checked(name, value, accepts, listed=False):
    """One number checked against what `accepts` takes; wholes come back as int."""
    x = _real(name, value)
    check = accepts[1]
    if isinstance(check, tuple):
        if not (_np.isfinite(x) and x == int(x) and check[0] <= x <= check[1]):
            _reject(name, value, accepts, listed)
        return int(x)
    if not (_np.isfinite(x) and bool(check(x))):
        _reject(name, value, accepts, listed)
    return x


def _numbers_array(name, values):
    """Numbers as a float64 array, or TypeError."""
    if isinstance(values, (str, bytes)) or values is None:
        raise TypeError(f"{name}: expects numbers, not {type(values).__name__}")
    try:
        array = _np.asarray(values)
    except (ValueError, TypeError) as error:
        raise TypeError(f"{name}: expects numbers ({error})") from None
    if array.dtype.kind == "O" and all(isinstance(v, _numbers.Real) and not isinstance(v, (bool, _np.bool_))
                                       for v in array.flat):
        # integers beyond 64 bits; beyond the doubles, infinities (refused as such)
        array = _np.array([_float(v) for v in array.flat], dtype=_np.float64).reshape(array.shape)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{name}: expects numbers, not an array of {array.dtype}")
    return array


def _sequence(name, value, kind):
    """The numbers of a list (a number alone is a list of one) or of a matrix
    (also given as rows, read row by row), as a flat float64 array."""
    array = _numbers_array(name, value)
    if array.ndim > (2 if kind == "matrix" else 1):
        shape = "a matrix's rows" if kind == "matrix" else "a sequence"
        raise ValueError(f"{name}: expects numbers as {shape}, not an array of {array.ndim} dimensions")
    return array.astype(_np.float64).ravel()


def _checked_array(name, values, accepts, listed=True):
    """Every value checked at once; the first one refused is named."""
    array = _numbers_array(name, values)
    x = array.astype(_np.float64)
    with _np.errstate(invalid="ignore"):
        good = _np.isfinite(x) & accepts[1](x)
    if not good.all():
        _reject(name, array.flat[int(_np.argmin(good.ravel()))], accepts, listed)
    return x


def _sizes_array(name, values, least):
    """Sample sizes as an int64 array: whole numbers from `least` to 2^31 - 1."""
    array = _numbers_array(name, values)
    x = array.astype(_np.float64) if array.dtype.kind == "f" else array
    whole = _np.isfinite(x) & (x == _np.floor(x)) if array.dtype.kind == "f" else _np.ones(x.shape, bool)
    in_range = whole & (x >= 1) & (x <= LARGEST_SAMPLE_SIZE)
    if not in_range.all():
        _reject(name, array.flat[int(_np.argmin(in_range.ravel()))], _POSITIVE_WHOLE)
    if (x < least).any():
        bad = array.flat[int(_np.argmax((x < least).ravel()))]
        raise ValueError(f"{name} '{_text(bad)}': the test needs sizes of at least {least}")
    return x.astype(_np.int64)


class _Design:
    """A test's design and effect way, read and checked from keywords.

    `values` is the effect's value(s) as given (unchecked shape), or None.
    """

    def __init__(self, test, kwargs, effect_required=True, effect_allowed=True, purpose="", searched=None):
        self.entry = _test_entry(test)
        self.test = test
        entry = self.entry
        names = ({name for name, _ in entry["parameters"]} | {name for name, _ in entry["ways"]} | {"level"}
                 | set(_companions(entry)))
        takes_sd = [name for name, sd in entry["ways"] if sd]
        for key in kwargs:
            if key not in names:
                _unknown_keyword(test, key)
        self.level = _checked("level", kwargs.get("level", 0.05), _LEVEL_ACCEPTS)
        self.parameters = {}
        for name, spec in entry["parameters"]:
            if name == searched:
                # The search finds it: the design holds its least value until then.
                if name in kwargs:
                    raise ValueError(f"{name}: not with {purpose}, which finds it")
                self.parameters[name] = spec["low"]
                continue
            self._read_parameter(name, spec, kwargs)
        self._given_parameters = sorted(self.parameters)
        self._check_design()
        given = [name for name, _ in entry["ways"] if name in kwargs]
        self.way = None
        self.values = None
        self.effects = []
        self.sd = 0.0
        self.reduced = 0.0
        if not effect_allowed:
            for name in given + [c for c in _companions(entry) if c in kwargs]:
                raise ValueError(f"{name}: not with {purpose}, which finds the effect")
            return
        if not given:
            if effect_required:
                ways = [name for name, _ in entry["ways"]]
                raise ValueError(f"effect missing: give {_alternatives(ways)}")
            return
        if len(given) > 1:
            raise ValueError(f"{_alternatives(given)}: give the effect one way only")
        self.way = given[0]
        why = self._bare_spec().refused(self.way.replace("_", "-"))
        if why is not None:
            raise ValueError(f"{self.way}: {why}")
        if self.way in takes_sd:
            if "sd" not in kwargs:
                raise ValueError(f"sd: missing; {self.way} needs it ({_SD_ACCEPTS[0]})")
            self.sd = _checked("sd", kwargs["sd"], _SD_ACCEPTS)
        elif "sd" in kwargs and "sd" in _companions(entry):
            raise ValueError(f"sd: not with {self.way}; the standard deviation goes with {_alternatives(takes_sd)}")
        self._read_reduced_model(kwargs)
        if self.one_effect:
            self.effects = self._checked_effect_list(kwargs[self.way])
            self.values = 0.0
        else:
            self.values = kwargs[self.way]

    def _read_parameter(self, name, spec, kwargs):
        accepts = _accepts_of(spec)
        if name not in kwargs:
            if not spec["optional"]:
                raise ValueError(f"{name}: missing; the test {self.test} needs it ({accepts[0]})")
            return
        value = kwargs[name]
        if accepts is _FLAG:
            if not isinstance(value, (bool, _np.bool_)):
                raise TypeError(f"{name}: expects True or False, not {type(value).__name__}")
            self.parameters[name] = bool(value)
        elif spec["kind"] == "choice":
            self.parameters[name] = _choice(name, value, accepts)
        elif spec["kind"] in ("list", "matrix"):
            values = _sequence(name, value, spec["kind"])
            self.parameters[name] = [_checked(name, v, accepts) for v in values]
        else:
            self.parameters[name] = _checked(name, value, accepts)

    def _refuse(self, refusals, given_text=None):
        """Raises the engine's first refusal as the command line words it."""
        if not refusals:
            return
        field, message, shows, value = refusals[0]
        if shows == "message":
            raise ValueError(message)
        if shows == "design":
            given = ", ".join(f"{name}={value!r}" for name, value in self.parameters.items())
            raise ValueError(f"{given or 'test ' + self.test}: {message}")
        if shows == "field_and_value":
            if not value:
                value = given_text if given_text is not None else _text(self._given(field))
            raise ValueError(f"{field} '{value}': {message}")
        raise ValueError(f"{field}: {message}")

    def check_question(self, asks, largest_size=0, power=0.0, field=None):
        """The engine's refusals of what is asked of the design (a second group
        past the largest size, a power at or below the level), with the size's
        field named `field` where the keyword is another."""
        refusals = self._bare_spec().question_refusals(asks, int(largest_size), float(power))
        if field is not None:
            refusals = [((field,) + r[1:]) if r[0] in ("sizes", "size") else r for r in refusals]
        self._refuse(refusals)

    def _given(self, field):
        if field in self.parameters:
            return self.parameters[field]
        companions = {"sd": getattr(self, "sd", None), "r2_reduced": getattr(self, "reduced", None), "level": self.level}
        return companions.get(field)

    def _bare_spec(self):
        """The design with the test's usual way and no effect, to ask the engine about it."""
        return _quorvan.Spec(self.test, self.level, self.parameters, self.entry["ways"][0][0].replace("_", "-"),
                             0.0, [], 0.0)

    def plotted_measure(self):
        """The measure a plot against the effect sweeps for this design (the
        hazard ratio of a sequential design on survival)."""
        return self._bare_spec().plotted_measure().replace("-", "_")

    def _check_design(self):
        """The engine's refusals of the design: the twoway interaction without
        interactions in the model, more predictors tested than in the model."""
        self._refuse(self._bare_spec().design_refusals())

    def _read_reduced_model(self, kwargs):
        """The companion of the way besides sd (r2_reduced of r2_full), as the
        catalogue pairs them: given only with its way, and then needed. The
        engine's refusals of the effect say the rest (r2 without tested,
        r2_full with it)."""
        own = self.entry["way_specs"][self.way]["companion"]
        for name, spec in self.entry["way_specs"].items():
            companion = spec["companion"]
            if companion and companion != own and companion in kwargs:
                raise ValueError(f"{companion}: only with {name}")
        if own is None:
            return
        accepts = _accepts_of(self.entry["companions"][own])
        if own not in kwargs:
            # As the command line: the engine's refusals of the way come first.
            first = _np.ravel(_np.asarray(kwargs[self.way], dtype=object))
            if first.size and isinstance(first[0], (int, float)) and _np.isfinite(first[0]):
                probe = _quorvan.Spec(self.test, self.level, self.parameters, self.way.replace("_", "-"),
                                      self.sd, [], 0.0)
                self._refuse(probe.effect_refusals(float(first[0])))
            raise ValueError(f"{own}: missing; {self.way} needs it ({accepts[0]})")
        self.reduced = _checked(own, kwargs[own], accepts)

    def _checked_effect_list(self, value):
        """The values of a way whose values make one effect (the effects, the
        cell means), each finite, then as the engine takes them."""
        name = self.way
        values = _sequence(name, value, self.entry["way_specs"][name]["kind"])
        finite = _np.isfinite(values)
        if not finite.all():
            _reject(name, values[~finite][0], _ANY_NUMBER)
        effects = values.tolist()
        spec = _quorvan.Spec(self.test, self.level, self.parameters, name.replace("_", "-"), self.sd, effects, 0.0)
        self._refuse(spec.effect_refusals(0.0), ";".join(_text(e) for e in effects))
        return effects

    def checked_values(self, values=None):
        """The effect values (as given, or `values`) as a checked float array."""
        values = self.values if values is None else values
        if self.one_effect:
            return _np.zeros(_np.shape(values))
        x = _checked_array(self.way, values, _way_accepts(self.entry, self.way))
        spec = self.spec()
        for value in dict.fromkeys(x.ravel().tolist()):
            self._refuse(spec.effect_refusals(value))
        return x

    def check_search(self, values):
        """The engine's refusals of a search for the size reaching a power:
        an effect on the side a one-sided alternative excludes."""
        spec = self.spec()
        for value in dict.fromkeys(_np.ravel(values).tolist()):
            self._refuse(spec.size_search_refusals(value))

    def spec_for_power(self, target, way=None):
        """This design as the engine takes it, with the power target in the
        design parameters that follow it (a sequential design's power) where
        left out; one given with another value is refused."""
        followed, refusals = self._bare_spec().follow_power(float(target), self._given_parameters)
        self._refuse(refusals)
        given = self.parameters
        self.parameters = {**given, **followed}
        try:
            return self.spec(way)
        finally:
            self.parameters = given

    def spec(self, way=None):
        way = way or self.way or self.entry["ways"][0][0]
        return _quorvan.Spec(self.test, self.level, self.parameters, way.replace("_", "-"), self.sd, self.effects,
                             self.reduced)

    @property
    def column(self):
        """The effect's column, as the command line's csv header names it ("r2-full")."""
        return self.way.replace("_", "-")

    @property
    def one_effect(self):
        """Whether the way's values (a list or a matrix) make one effect."""
        return self.way is not None and self.entry["way_specs"][self.way]["kind"] in ("list", "matrix")

    @property
    def least_size(self):
        return self.entry["least_size"]


def _alternatives(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " or " + names[-1]


def _unknown_keyword(test, key):
    owners = [name for name, entry in _CATALOGUE.items()
              if key in {p for p, _ in entry["parameters"]} | {w for w, _ in entry["ways"]} | set(_companions(entry))]
    if owners:
        raise TypeError(f"{key}: not a keyword of the test {test} (it is one of {', '.join(owners)})")
    words = keywords(test)
    known = words["design"] + words["effect"] + _companions(_CATALOGUE[test])
    raise TypeError(f"{key}: unknown keyword; the test {test} takes {', '.join(known)}")


def _target(power):
    return _checked("power", power, _FRACTION)


def _plan(design, power, sizes):
    """The table's plan: ("power", P) or ("sizes", start, largest, increment)."""
    if power is not None and sizes is not None:
        raise ValueError("power and sizes: give one of them, not both")
    if power is None and sizes is None:
        raise ValueError("power or sizes: missing; give a power target or a size range")
    if power is not None:
        return ("power", _target(power))
    accepts = ("(START, LARGEST[, INCREMENT]), whole numbers from 1 to 2147483647, START not above LARGEST",
               (1, LARGEST_SAMPLE_SIZE))
    if isinstance(sizes, (str, bytes)) or not hasattr(sizes, "__len__"):
        raise TypeError(f"sizes: expects (start, largest[, increment]), not {type(sizes).__name__}")
    text = ":".join(_text(s) if isinstance(s, _numbers.Real) else repr(s) for s in sizes)
    if not 2 <= len(sizes) <= 3:
        raise ValueError(f"sizes '{text}': expects {accepts[0]}")
    parts = []
    for s in sizes:
        if isinstance(s, (bool, _np.bool_)) or not isinstance(s, _numbers.Real):
            raise TypeError(f"sizes: expects whole numbers, not {type(s).__name__}")
        x = float(s)
        if not (_np.isfinite(x) and x == int(x) and 1 <= x <= LARGEST_SAMPLE_SIZE):
            raise ValueError(f"sizes '{text}': expects {accepts[0]}")
        parts.append(int(x))
    start, largest, increment = (parts + [1])[:3]
    if start > largest:
        raise ValueError(f"sizes '{text}': expects {accepts[0]}")
    if start < design.least_size:
        raise ValueError(f"sizes '{text}': the test {design.test} needs sizes of at least {design.least_size}")
    return ("sizes", start, largest, increment)


def _scalar_or_array(result, scalar):
    return result.item() if scalar else result


# ---- The functions ----

def power(test, n, **design):
    """Exact power of a test at one sample size or at many.

    Parameters
    ----------
    test : str
        A test of the catalogue: ``"anova"``, ``"twoway"``, ``"blocks"``,
        ``"paired"``, ``"ftest"``, ``"correlation"``, ``"proportions"``, ...
        (``quorvan.tests()``).
    n : int or array_like of int
        Sample size: per cell (analyses of variance, F test), pairs (paired,
        correlation), the first group's size (proportions, ttest, the second
        being ``ratio * n`` rounded up), or all the observations (onesample,
        regression, chisq). Whole numbers from the test's least size (3 for
        the correlation, 2 for the t-tests, else 1) to 2147483647.
    **design
        ``level`` (default 0.05), the test's design parameters and its
        effect, one way, as the command line names them (see the module's
        help and ``quorvan.keywords(test)``). The effect value (``delta``,
        ``f``, ``d``, ``rho``, ``p2``, ``f2``, ``w``, ...) may be an array;
        the values of ``effects`` and ``cell_means`` make one effect.

    Returns
    -------
    float or numpy.ndarray
        The power, ``n`` and the effect value broadcast together as numpy
        broadcasts; a float when both are scalars. NaN where the test has no
        power: an F test without error degrees of freedom at that size (df2 <
        1), or a noncentrality that is not a positive finite number.

    Raises
    ------
    ValueError
        A value the command line refuses, with its message.
    TypeError
        A value of the wrong type, or a keyword the test does not take.

    Notes
    -----
    Each power is the engine's, equal bit for bit to the command line's csv
    output. The sizes are shared between the processor's cores; Ctrl-C stops
    the computation with ``KeyboardInterrupt``.

    Examples
    --------
    >>> quorvan.power("anova", n=20, groups=4, f=0.25)
    0.4203900903770429
    >>> quorvan.power("paired", n=[10, 20, 40], d=[[0.3], [0.5]])
    array([[0.13613626, 0.24708909, 0.45652211],
           [0.29317561, 0.56450442, 0.86939814]])
    """
    d = _Design(test, design)
    sizes = _sizes_array("n", n, d.least_size)
    d.check_question("sizes", sizes.max() if sizes.size else 0, field="n")
    values = d.checked_values()
    scalar = sizes.ndim == 0 and _np.ndim(d.values) == 0
    if _np.ndim(values) == 0:  # one effect: no broadcast, no search for distinct values
        unique, index = [float(values)], _np.zeros(sizes.size, _np.int64)
    else:
        sizes, values = _np.broadcast_arrays(sizes, values)
        distinct, index = _np.unique(values.ravel(), return_inverse=True)
        unique, index = distinct.tolist(), index.astype(_np.int64)
    result = _quorvan.powers(d.spec(), unique, index, _np.ascontiguousarray(sizes.ravel(), dtype=_np.int64))
    return _scalar_or_array(result.reshape(sizes.shape), scalar)


def sample_size(test, power, **design):
    """Smallest sample size whose exact power reaches a target.

    Parameters
    ----------
    test : str
        A test of the catalogue (``quorvan.tests()``).
    power : float or array_like of float
        The power target, strictly between 0 and 1.
    **design
        ``level`` (default 0.05), the test's design parameters and its
        effect, one way (see :func:`power`); the effect value may be an
        array, broadcast with ``power``.

    Returns
    -------
    SampleSize or numpy.ndarray of int64
        The smallest N whose power is at least the target (per cell, pairs,
        or the first group's size). A single answer is a :class:`SampleSize`,
        an ``int`` that also carries, for a test whose power is not
        monotone in N, the sustained size and the largest size checked.

    Raises
    ------
    ValueError
        A value the command line refuses; or a target out of reach (it needs
        a size beyond 2147483647) or an effect whose noncentrality is not a
        positive finite number.

    Notes
    -----
    The size is the command line's ``--solve size``: sizes are doubled
    from the test's smallest until one reaches the target, then the last
    interval is bisected, the power being taken to rise with N. It is
    exact wherever the power rises with N (every test at a fixed effect,
    but for the rounding of a second group's size). The exact tests of
    discrete counts (``binomial``, ``mcnemar``, ``fisher``), whose power
    saws up and down with N, are scanned size by size instead: the answer
    is the first N reaching the target, and its ``sustained`` attribute the
    N from which every N up to ``checked`` (twice the first) reaches it.
    For an array of answers, ask each value alone for these two.

    Examples
    --------
    >>> quorvan.sample_size("anova", power=0.8, groups=4, f=0.25)
    45
    >>> n = quorvan.sample_size("binomial", power=0.8, p0=0.65, p1=0.8, alternative="greater")
    >>> n, n.sustained, n.checked
    (55, 62, 110)
    """
    d = _Design(test, design)
    targets = _checked_array("power", power, _FRACTION, listed=False)
    for target in dict.fromkeys(targets.ravel().tolist()):
        d.check_question("size", power=target)
    values = d.checked_values()
    scalar = targets.ndim == 0 and _np.ndim(d.values) == 0
    d.check_search(values)
    specs = {target: d.spec_for_power(target) for target in dict.fromkeys(targets.ravel().tolist())}
    targets, values = _np.broadcast_arrays(targets, values)
    result = _np.empty(targets.shape, dtype=_np.int64)
    found = {}
    for i, (target, value) in enumerate(zip(targets.ravel().tolist(), values.ravel().tolist())):
        if (target, value) not in found:
            search = _quorvan.sample_size(specs[target], value, target)
            ending = search["ending"]
            if ending == "out_of_reach" and search["checked_size"] is not None:
                raise ValueError(f"power '{_text(target)}': the power is not monotone in N, and no size up to "
                                 f"{search['checked_size']}, the largest scanned, reaches it")
            if ending == "out_of_reach":
                raise ValueError(f"power '{_text(target)}': the required power needs a sample size beyond "
                                 f"{LARGEST_SAMPLE_SIZE}")
            if ending == "noncentrality_unusable":
                raise ValueError("the noncentrality parameter cannot be computed from these values")
            found[(target, value)] = search
        result.flat[i] = found[(target, value)]["size"]
    if scalar:
        search = next(iter(found.values()))
        return SampleSize(search["size"], search["sustained_size"], search["checked_size"])
    return _scalar_or_array(result, scalar)


class SampleSize(int):
    """A smallest sample size, with what a sawtooth power adds to it.

    An ``int``: the first N whose power reaches the target.

    Attributes
    ----------
    sustained : int or None
        For a test whose power is not monotone in N (the exact tests of
        discrete counts): the N from which every N up to ``checked`` reaches
        the target; None when ``checked`` itself falls short, and for a
        monotone power.
    checked : int or None
        The largest N checked for ``sustained``; None for a monotone power.
    """

    def __new__(cls, size, sustained=None, checked=None):
        self = super().__new__(cls, size)
        self.sustained = sustained
        self.checked = checked
        return self


def answer(test, n, **design):
    """How a test computes its power, and what it states at one size.

    Parameters
    ----------
    test : str
        A test of the catalogue (``quorvan.tests()``).
    n : int
        The sample size, as the test counts it (``keywords(test)``).
    **design
        ``level`` (default 0.05), the test's design parameters and its
        effect, one way, a single value (see :func:`power`).

    Returns
    -------
    dict
        ``"method"`` (how the power is computed), ``"quantities"``
        (``{name: value}``: the noncentrality, degrees of freedom, attained
        level... that the test states; None for one not computed, its
        meaning saying why), ``"meanings"`` (``{name: meaning}``)
        and ``"tables"`` (``{name: {"meaning", "columns", "rows"}}``); the
        last three are empty for a test that states nothing more.

    Examples
    --------
    >>> quorvan.answer("anova", 20, groups=4, f=0.25)["method"]
    'exact noncentral F'
    """
    d = _Design(test, design)
    if not d.one_effect and _np.ndim(d.values) != 0:
        raise ValueError(f"{d.way}: an answer takes one value; call answer() once per value")
    value = float(d.checked_values())
    size = int(_sizes_array("n", n, d.entry["least_size"]))
    return _quorvan.answer(d.spec(), value, size)


class Table(dict):
    """The rows of a power table, as columns, and how the table ended.

    A ``dict`` of numpy arrays named as the command line's csv header: the
    effect (``delta``, ``f``, ``r2-full``, ..., or ``effects`` and
    ``cell-means`` with the values joined by ``;``), then ``n`` (or ``n1`` and
    ``n2`` for two groups, ``n2`` being
    -1 where it would pass 2147483647), then ``power`` (NaN where the
    command line shows asterisks). ``pandas.DataFrame(table)`` makes a data
    frame of it.

    Attributes
    ----------
    ending : str
        ``"complete"`` (a size range shown whole), ``"reached"`` (a power
        target reached at ``reached_size``, the last row but for a sawtooth:
        see ``sustained_size``), ``"out_of_reach"``
        (a target needing more than 2147483647, with no row or after the rows
        of a correlation search), or ``"noncentrality_unusable"`` (no row).
    reached_size : int or None
        The size at which a power target was reached.
    method : str
        How the test's power is computed (``"exact noncentral F"``).
    quantities : dict
        The test's named quantities at ``reached_size`` (``{name: value}``,
        their meanings in ``meanings``; None for one not computed, its
        meaning saying why); empty for a test that declares none or a table
        that reached no target.
    tables : dict
        The test's small named tables at ``reached_size``:
        ``{name: {"meaning", "columns", "rows"}}``.
    sustained_size, checked_size : int or None
        A power target of a test whose power is not monotone in N: the size
        from which every size up to ``checked_size`` reaches the target
        (None when none does), and that largest size checked; the rows then
        go on to ``sustained_size``, a column ``short_again`` marking those
        after ``reached_size`` that fall short of the target. Both None for
        a monotone power.
    """

    def __init__(self, columns, ending, reached_size, method="", details=None, sustained_size=None,
                 checked_size=None):
        super().__init__(columns)
        self.ending = ending
        self.reached_size = reached_size
        self.sustained_size = sustained_size
        self.checked_size = checked_size
        self.method = method
        details = details or {"quantities": {}, "meanings": {}, "tables": {}}
        self.quantities = details["quantities"]
        self.meanings = details["meanings"]
        self.tables = details["tables"]

    def __repr__(self):
        names = list(self)
        lines = ["  ".join(f"{name:>12}" for name in names)]
        for row in zip(*(self[name] for name in names)):
            lines.append("  ".join(f"{_text(v) if not isinstance(v, str) else v:>12}" for v in row))
        reached = f" at {self.reached_size}" if self.reached_size is not None else ""
        return "\n".join(lines + [f"ending: {self.ending}{reached}"])


def table(test, *, power=None, sizes=None, **design):
    """The power table the command line shows: a row per size, or a search.

    Parameters
    ----------
    test : str
        A test of the catalogue (``quorvan.tests()``).
    power : float, optional
        A power target, strictly between 0 and 1: the rows of the search for
        the smallest size that passes it, the last being the size reached
        (a sawtooth's rows go on to its sustained size).
    sizes : tuple of int, optional
        ``(start, largest)`` or ``(start, largest, increment)``: one row per
        size (the increment is 1 when left out). Give ``power`` or ``sizes``.
    **design
        ``level`` (default 0.05), the test's design parameters and its
        effect, one way, a single value (see :func:`power`).

    Returns
    -------
    Table
        The columns of the command line's csv output and the table's ending
        (``.ending``, ``.reached_size``); ``pandas.DataFrame(result)`` works.

    Raises
    ------
    ValueError
        A value the command line refuses, with its message.
    KeyboardInterrupt
        Ctrl-C (or another signal whose handler raises) while it computes.

    Examples
    --------
    >>> quorvan.table("anova", sizes=(10, 30, 10), groups=3, delta=0.1)
           delta             n         power
             0.1            10  0.291358815220247
             0.1            20  0.5601735357448394
             0.1            30  0.7553412419952739
    ending: complete
    """
    d = _Design(test, design)
    plan = _plan(d, power, sizes)
    if plan[0] == "sizes":
        _, start, largest, increment = plan
        d.check_question("sizes", start + (largest - start) // increment * increment)
    if not d.one_effect and _np.ndim(d.values) != 0:
        raise ValueError(f"{d.way}: a table takes one value; call table() once per value")
    value = float(d.checked_values())
    if power is not None:
        d.check_search(value)
    spec = d.spec_for_power(plan[1]) if plan[0] == "power" else d.spec()
    rows = _quorvan.table(spec, value, plan)
    count = len(rows["sizes"])
    effect = (_np.full(count, ";".join(_text(e) for e in d.effects)) if d.one_effect
              else _np.full(count, value))
    columns = {d.column: effect}
    if spec.size_counts() == "first_group":
        columns["n1"] = rows["sizes"]
        columns["n2"] = rows["second_sizes"]
    else:
        columns["n"] = rows["sizes"]
    columns["power"] = rows["power"]
    columns.update(rows["columns"])
    if "short_again" in rows:
        columns["short_again"] = rows["short_again"]
    return Table(columns, rows["ending"], rows["reached_size"], rows["method"], rows["details"],
                 rows["sustained_size"], rows["checked_size"])


def detectable_effect(test, n, power, **design):
    """Smallest effect a test detects with a given power at a given size.

    Parameters
    ----------
    test : str
        A test of the catalogue (``quorvan.tests()``).
    n : int
        The sample size (per cell, pairs, or the first group's size).
    power : float
        The power required, strictly between 0 and 1.
    **design
        ``level`` (default 0.05) and the test's design parameters; no effect.

    Returns
    -------
    dict
        The measures of the smallest detectable effect, named as the command
        line's csv output: ``lambda1``, ``delta``, ``f`` (analyses of
        variance), ``d`` (paired, ttest, onesample; negative for the
        alternative ``"less"``), ``c`` (ftest), ``rho`` (correlation),
        ``p2_above`` and ``p2_below`` (proportions), ``f2`` and ``r2``
        (regression), ``w`` (chisq). ``None`` where no effect reaches the
        power at that size.

    Notes
    -----
    A bracketing search on the exact power, to a relative 1e-7 of the effect.
    It runs without the GIL, and KeyboardInterrupt (Ctrl-C) stops it before
    its next power evaluation (at most some 160 of them).

    Examples
    --------
    >>> quorvan.detectable_effect("correlation", n=50, power=0.8)
    {'rho': 0.3837350544047735}
    """
    d = _Design(test, design, effect_allowed=False, purpose="detectable_effect")
    size = int(_sizes_array("n", n, d.least_size)) if _np.ndim(n) == 0 else _reject_array("n")
    target = _target(power)
    d.check_question("effect", size, target, field="n")
    return {name: value for name, _, value in _quorvan.detectable_effect(d.spec_for_power(target), size, target)}


def smallest_parameter(test, parameter, n, power, **design):
    """Smallest value of a design parameter at which a size reaches a power.

    Parameters
    ----------
    test : str
        A test of the catalogue whose design has a parameter to search
        (``cluster``: its ``cluster_size``).
    parameter : str
        That parameter's name, as ``keywords(test)`` lists it.
    n : int
        The sample size (the clusters J of a cluster trial).
    power : float
        The power required, strictly between 0 and 1.
    **design
        ``level`` (default 0.05), the test's other design parameters and its
        effect, one way, as one number.

    Returns
    -------
    dict
        ``{parameter: value, "power": power there, "why": None}``, or, where
        no value reaches the power, ``{parameter: None, "power": None, "why":
        the reason}`` (a cluster trial's power tends to a limit the ICC sets
        as the clusters grow).

    Raises
    ------
    ValueError
        A value the command line refuses, a test that searches no such
        parameter, or the parameter given.

    Notes
    -----
    The command line's ``--solve cluster-size``; the same value and power.

    Examples
    --------
    >>> quorvan.smallest_parameter("cluster", "cluster_size", n=30, power=0.8, icc=0.05, d=0.4)
    {'cluster_size': 11.0, 'power': 0.8168484229055433, 'why': None}
    """
    searched = _test_entry(test)["parameter_search"]
    if parameter != searched:
        finds = f"; it finds {searched}" if searched else ""
        raise ValueError(f"{parameter}: the test {test} searches no such parameter{finds}")
    d = _Design(test, design, purpose="smallest_parameter", searched=parameter)
    if _np.ndim(d.values) != 0:
        _reject_array(d.way)
    size = int(_sizes_array("n", n, d.least_size)) if _np.ndim(n) == 0 else _reject_array("n")
    target = _target(power)
    d.check_question("power_target", power=target)
    value = float(d.checked_values())
    found, reached, why = _quorvan.parameter_found(d.spec_for_power(target), value, size, target)
    return {parameter: found, "power": reached, "why": why}


def _reject_array(name):
    raise TypeError(f"{name}: expects one number")


class Plot:
    """Power curves as an SVG picture, as the command line's ``--plot`` draws them.

    Shown inline by notebooks (``_repr_svg_``); ``save(path)`` writes it.

    Attributes
    ----------
    svg : str
        The SVG document.
    """

    def __init__(self, svg):
        self.svg = svg

    def _repr_svg_(self):
        return self.svg

    def __str__(self):
        return self.svg

    def save(self, path, force=False):
        """Writes the picture to `path`, whole or not at all.

        Parameters
        ----------
        path : str or os.PathLike
            The file, e.g. ``"power.svg"``.
        force : bool, default False
            Replace the file when it exists.

        Raises
        ------
        FileExistsError
            The file exists and `force` is False.
        OSError
            The file cannot be written (the system's reason in the message).
        """
        import os
        _quorvan.save_svg(os.fspath(path), self.svg, bool(force))


def plot(test, *, power=None, sizes=None, against=None, effect_range=None, n=None, **design):
    """Power curves as an SVG picture, as the command line's ``--plot``.

    Two kinds, as on the command line:

    - against the sample size: give ``power`` or ``sizes`` as for
      :func:`table` and the effect (its value may be a list: one curve per
      value). For a power target the curves span the test's smallest size to
      1.25 times the largest size reached (at least 5 more), with the target
      line and each size reached marked; for ``sizes`` they span its start
      to its largest size.
    - against the effect: ``against="effect"`` (the measure the test takes
      as one number: f, d, rho, p2, hazard_ratio, scale, ... as the
      command line's ``--help`` lists them; that of the endpoint for a
      sequential design, ratio_true with ``log``) or ``"delta"`` (analyses of
      variance), ``effect_range=(lo, hi)`` and ``n``, a size or a list of
      sizes (one curve each); no effect is given.

    And for a design with several looks (``sequential``), its boundaries:
    ``against="information"`` draws the efficacy (and futility) bounds on
    the z scale against the information fraction, each look marked; it
    takes the design alone (``power``, if given, is the design's power).

    Parameters
    ----------
    test : str
        A test of the catalogue (``quorvan.tests()``).
    power, sizes : optional
        The plan of the curves against sample size (see :func:`table`).
    against : {"effect", "delta", "information"}, optional
        Plot power against the effect measure instead, or the boundaries.
    effect_range : tuple of float, optional
        ``(lo, hi)``, lo < hi, both values the measure takes (negative ones
        where it takes them: a true difference, a correlation).
    n : int or list of int, optional
        The sizes of the curves against the effect.
    **design
        ``level`` (default 0.05), the design parameters and (against sample
        size) the effect.

    Returns
    -------
    Plot
        Shown inline in a notebook; ``.save(path)`` writes the SVG file.

    Examples
    --------
    >>> bounds = quorvan.plot("sequential", looks=4, spending="ld-obf", futility="ld-obf",
    ...                       alternative="greater", level=0.025, against="information")
    >>> "Boundaries of 4 looks, one-sided" in bounds.svg
    True
    """
    if against == "information":
        return _boundary_plot(test, power, sizes, effect_range, n, design)
    if against is None:
        for name, value in (("effect_range", effect_range), ("n", n)):
            if value is not None:
                raise ValueError(f"{name}: only with against")
        d = _Design(test, design)
        plan = _plan(d, power, sizes)
        if plan[0] == "sizes" and plan[1] == plan[2]:
            raise ValueError(f"sizes '{plan[1]}:{plan[2]}': a plot needs a range of two sizes or more")
        values = _np.atleast_1d(d.checked_values()).ravel()
        if values.size == 0:
            raise ValueError(f"{d.way}: expects at least one value")
        spec = d.spec_for_power(plan[1]) if plan[0] == "power" else d.spec()
        return Plot(_quorvan.size_plot(spec, values.tolist(), plan))
    for name, value, why in (("power", power, "which takes n"), ("sizes", sizes, "which takes n")):
        if value is not None:
            raise ValueError(f"{name}: not with against, {why}")
    d = _Design(test, design, effect_allowed=False, purpose="against")
    if not isinstance(against, str):
        raise TypeError(f"against: expects \"effect\" or \"delta\", not {type(against).__name__}")
    measure = d.plotted_measure() if against == "effect" else d.entry["swept"].get(against)
    if measure is None:
        by_name = "".join(f", or {word}" for word in d.entry["swept"] if word != "effect")
        raise ValueError(f"against '{against}': expects effect (the measure {test} takes as one number: "
                         f"{d.plotted_measure()}){by_name}")
    if effect_range is None or n is None:
        missing = "effect_range" if effect_range is None else "n"
        raise ValueError(f"{missing}: missing; against needs it")
    spec = d.spec(measure)
    low, high = _effect_range(effect_range)
    d._refuse(spec.effect_range_refusals(low, high), _range_text(effect_range))
    sizes_given = _sizes_array("n", _np.atleast_1d(n), d.least_size).ravel()
    if sizes_given.size == 0:
        raise ValueError("n: expects at least one size")
    d.check_question("curves", sizes_given.max(), field="n")
    if measure != "p2":
        # An F test has no power where it has no error degrees of freedom.
        probe = _quorvan.powers(spec, [low], _np.zeros(sizes_given.size, _np.int64), sizes_given)
        for size, value in zip(sizes_given.tolist(), probe.tolist()):
            if value != value:
                raise ValueError(f"n '{size}': the test {test} has no error degrees of freedom at this size")
    return Plot(_quorvan.effect_plot(spec, low, high, sizes_given.tolist()))


def _boundary_plot(test, power, sizes, effect_range, n, design):
    entry = _test_entry(test)
    if not entry["boundaries"]:
        raise ValueError(f"against 'information': only for a design with several looks (sequential), not {test}")
    for name, value in (("sizes", sizes), ("effect_range", effect_range), ("n", n)):
        if value is not None:
            raise ValueError(f"{name}: not with against='information', which draws the boundaries alone")
    for name in [name for name, _ in entry["ways"]] + list(_companions(entry)):
        if name in design:
            raise ValueError(f"{name}: not with against='information', whose boundaries do not depend on the effect")
    d = _Design(test, design, effect_required=False)
    return Plot(_quorvan.boundary_plot(d.spec() if power is None else d.spec_for_power(_target(power))))


def _range_text(effect_range):
    """The span as the messages show it ("0.1:1")."""
    if hasattr(effect_range, "__iter__") and not isinstance(effect_range, str):
        return ":".join(_text(v) for v in effect_range)
    return _text(effect_range)


def _effect_range(effect_range):
    """(LO, HI) as two floats; NaN where the span is not two real numbers, for
    the engine's refusal of the span to word."""
    try:
        low, high = (_real("effect_range", v) for v in effect_range)
    except (TypeError, ValueError):
        return _np.nan, _np.nan
    return float(low), float(high)
