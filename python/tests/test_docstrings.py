"""The Examples of the module's docstrings run as doctests, so that none
can go stale: each shows what the module returns today."""

import doctest

import quorvan


def test_docstring_examples_hold():
    results = doctest.testmod(quorvan, extraglobs={"quorvan": quorvan},
                              optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    assert results.attempted >= 5
    assert results.failed == 0
