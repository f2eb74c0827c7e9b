"""The README's Python example runs and shows what it says."""

import os
import re

import numpy as np

import zelexp

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def _example():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("\n## Python\n"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_readme_example():
    scope = {}
    exec(compile(_example(), "README.md", "exec"), scope)
    x, order, p, naive = scope["x"], scope["order"], scope["p"], scope["naive"]
    assert len(x) > 10000
    ordered = x[order]
    assert (zelexp.compare(ordered[:-1], ordered[1:]) <= 0).all()
    # The pair: plain floats order it, but the two numbers are equal.
    assert naive[2] > naive[3]
    assert p[2] == p[3] and float(p[2]) == np.sqrt(2.0)
    assert zelexp.compare(p[2:3], p[3:4]).tolist() == [0]
    assert (p[2:3] == p[3:4]).tolist() == [True] and "p[2:3] == p[3:4]" in _example()
