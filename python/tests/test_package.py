"""The package as a user meets it: its version, its names, its type declarations, the
compiled functions' signatures and the docstrings, and the wording of its errors."""

import ast
import inspect
import math
import os
import re
import sys

import numpy as np
import pytest

import zelexp
from zelexp import _core

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
PACKAGE = os.path.dirname(zelexp.__file__)
STUB = os.path.join(PACKAGE, "__init__.pyi")


def _project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def test_version_is_the_projects():
    assert zelexp.__version__ == _project_version() == _core.__version__
    assert re.fullmatch(r"\d+\.\d+\.\d+", zelexp.__version__)


def test_dir_shows_the_public_names_only():
    names = dir(zelexp)
    for private in ("np", "math", "Fraction", "numbers", "operator", "_np", "_core", "_exact_float64"):
        assert private not in names, private
    assert set(zelexp.__all__) <= set(names) and "__version__" in names
    scope = {}
    exec("from zelexp import *", scope)
    assert sorted(k for k in scope if k != "__builtins__") == sorted(zelexp.__all__)
    # The namespace itself: every name without an underscore is public.
    assert sorted(n for n in vars(zelexp) if not n.startswith("_")) == sorted(zelexp.__all__)


# ---------------------------------------------------------------------------
# The type declarations.

def _stub():
    with open(STUB, encoding="utf-8") as f:
        return ast.parse(f.read())


def _stub_functions(body):
    """name -> the last definition's ast.arguments (overloads come first)."""
    return {node.name: node.args for node in body if isinstance(node, ast.FunctionDef)}


def _overloaded(body):
    return {node.name for node in body if isinstance(node, ast.FunctionDef)
            and any(isinstance(d, ast.Name) and d.id == "overload" for d in node.decorator_list)}


def _parameters(args):
    """(name, kind, has a default) of an ast.arguments, as inspect names the kinds."""
    result = []
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + list(args.defaults)
    for arg, default in zip(positional, defaults):
        result.append((arg.arg, "POSITIONAL_OR_KEYWORD", default is not None))
    for arg, default in zip(args.kwonlyargs, args.kw_defaults):
        result.append((arg.arg, "KEYWORD_ONLY", default is not None))
    return result


def _runtime_parameters(function):
    return [(p.name, p.kind.name, p.default is not inspect.Parameter.empty)
            for p in inspect.signature(function).parameters.values()]


def test_the_stub_and_the_marker_are_in_the_package():
    assert os.path.isfile(STUB)
    assert os.path.isfile(os.path.join(PACKAGE, "py.typed"))


def test_the_stub_declares_the_public_names_with_their_signatures():
    tree = _stub()
    declared = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    declared |= {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    public = set(zelexp.__all__) | {"__version__", "__all__"}
    assert public <= declared
    assert {name for name in declared if not name.startswith("_")} == set(zelexp.__all__)
    functions = _stub_functions(tree.body)
    for name in ("compare", "sign", "nearest", "argsort", "circle_crossings", "circle_line_crossings",
                 "compare_xy", "argsort_points"):
        assert _parameters(functions[name]) == _runtime_parameters(getattr(zelexp, name)), name
    classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}
    for cls in (zelexp.Quadratic, zelexp.Quadratics, zelexp.Crossings, zelexp.Points, zelexp.Point,
                zelexp.Coordinates, zelexp.Coordinate):
        methods = _stub_functions(classes[cls.__name__].body)
        for name, args in methods.items():
            member = getattr(cls, name)
            assert member is not None, (cls.__name__, name)
            if isinstance(member, property):
                continue
            runtime = _runtime_parameters(member)
            if name in _overloaded(classes[cls.__name__].body):  # overloads differ in their defaults
                assert [p[:2] for p in _parameters(args)] == [p[:2] for p in runtime], (cls.__name__, name)
            else:
                assert _parameters(args) == runtime, (cls.__name__, name)
        public = {n for n in vars(cls) if not n.startswith("_")}
        assert public <= set(methods), (cls.__name__, public - set(methods))


def test_the_stub_declares_the_crossing_status_codes():
    status = next(n for n in _stub().body if isinstance(n, ast.ClassDef) and n.name == "CrossingStatus")
    declared = {node.targets[0].id: ast.literal_eval(node.value) for node in status.body
                if isinstance(node, ast.Assign)}
    assert declared == {member.name: member.value for member in zelexp.CrossingStatus}


def test_mypy_accepts_the_stub_and_typical_use(tmp_path, monkeypatch):
    mypy = pytest.importorskip("mypy.api", reason="mypy (python3-mypy) is not installed")
    monkeypatch.setenv("MYPYPATH", os.path.dirname(PACKAGE))
    program = tmp_path / "use.py"
    program.write_text(
        "import math\n"
        "import numpy as np\n"
        "import zelexp\n"
        "x = zelexp.Quadratics([1.0, 1.0], 2.0, 3.0, [True, False])\n"
        "q: zelexp.Quadratic = zelexp.Quadratic(1, 2, 3, True)\n"
        "signs = zelexp.compare(x, 2.0, out=np.empty(2, np.int8))\n"
        "order = zelexp.argsort(x, axis=None, check=True)\n"
        "n: int = math.floor(q) + round(q)\n"
        "version: str = zelexp.__version__\n"
        "less = x < 2.0\n"
        "crossings = zelexp.circle_crossings([[0, 0, 25]], [6, 0, 25])\n"
        "two = crossings.status == zelexp.CrossingStatus.TWO\n"
        "records: zelexp.Quadratics = crossings.x.to_quadratics()\n"
        "fitting, fits = crossings.y.to_quadratics(strict=False)\n"
        "first = crossings.x[0, 0]\n"
        "if isinstance(first, zelexp.Coordinate):\n"
        "    a, b, c = first.coefficients\n"
        "    lo, hi = first.enclosure\n"
        "    below: bool = first < first\n"
        "signs = zelexp.compare_xy(crossings.points, crossings.points[:, ::-1])\n"
        "ordered = zelexp.argsort_points(crossings.points, axis=None)\n"
        "near = zelexp.nearest(crossings.x)\n")
    stdout, stderr, status = mypy.run([str(program), "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                                       "--python-executable", sys.executable])
    assert status == 0, stdout + stderr
    program.write_text("import zelexp\nzelexp.argsort(zelexp.Quadratic(1, 2, 3, True), axis='x')\n")
    stdout, _, status = mypy.run([str(program), "--no-incremental", "--cache-dir", str(tmp_path / "cache")])
    assert status == 1 and "axis" in stdout, stdout


# ---------------------------------------------------------------------------
# The compiled functions: named arguments, numpydoc docstrings.

CORE_FUNCTIONS = {
    "compare_records": ["a1", "b1", "c1", "lower1", "a2", "b2", "c2", "lower2", "out"],
    "compare_records_with_scalars": ["a", "b", "c", "lower", "s", "out"],
    "sign_of_records": ["a", "b", "c", "lower", "out"],
    "nearest_of_records": ["a", "b", "c", "lower"],
    "first_fault": ["a", "b", "c"],
    "argsort_records": ["a", "b", "c", "lower", "flat"],
    "compare_one": ["a1", "b1", "c1", "lower1", "a2", "b2", "c2", "lower2"],
    "compare_one_with_scalar": ["a", "b", "c", "lower", "s"],
    "sign_one": ["a", "b", "c", "lower"],
    "nearest_one": ["a", "b", "c", "lower"],
    "fault_one": ["a", "b", "c"],
    "cross_circles": ["x1", "y1", "s1", "x2", "y2", "s2"],
    "cross_circle_lines": ["x", "y", "s", "p", "q", "t"],
    "coordinate_fields": ["store", "slot", "axis"],
    "nearest_of_coordinates": ["store", "slots", "axis"],
    "records_of_coordinates": ["store", "slots", "axis"],
    "compare_points": ["store1", "slots1", "store2", "slots2"],
    "compare_coordinates": ["store1", "slots1", "axis1", "store2", "slots2", "axis2"],
    "argsort_points": ["store", "slots", "flat"],
}


@pytest.mark.parametrize("name,arguments", CORE_FUNCTIONS.items(), ids=list(CORE_FUNCTIONS))
def test_compiled_functions_name_their_arguments(name, arguments):
    doc = getattr(_core, name).__doc__
    signature = doc.splitlines()[0]
    assert re.findall(r"(\w+):", signature[signature.index("("):]) == arguments, signature
    assert "Parameters\n----------" in doc and "Returns\n-------" in doc, name


def test_compiled_functions_take_keyword_arguments():
    assert _core.compare_one_with_scalar(a=1.0, b=2.0, c=3.0, lower=True, s=2.0) == -1
    assert _core.sign_one(lower=False, c=3.0, b=2.0, a=1.0) == 1
    ones = np.ones(2)
    flags = np.array([True, False])
    assert _core.compare_records_with_scalars(ones, 2 * ones, 3 * ones, flags, s=2 * ones).tolist() == [-1, 1]
    with pytest.raises(TypeError):
        _core.sign_one(1.0, 2.0, 3.0, lower=True, extra=1)


PUBLIC = [zelexp.compare, zelexp.sign, zelexp.nearest, zelexp.argsort, zelexp.Quadratic, zelexp.Quadratics,
          zelexp.Quadratic.compare, zelexp.Quadratic.__round__, zelexp.Quadratics.check,
          zelexp.circle_crossings, zelexp.circle_line_crossings, zelexp.compare_xy, zelexp.argsort_points,
          zelexp.Coordinate, zelexp.Coordinate.compare, zelexp.Coordinates.to_quadratics]


@pytest.mark.parametrize("function", PUBLIC, ids=[f.__qualname__ for f in PUBLIC])
def test_public_docstrings_are_numpydoc(function):
    doc = inspect.getdoc(function)
    sections = re.findall(r"^(\w[\w ]*)\n-+$", doc, re.M)
    assert sections, function
    assert set(sections) <= {"Parameters", "Returns", "Raises", "Notes", "Examples"}, sections
    if "Parameters" in sections:
        names = set(re.findall(r"^(\w+(?:, \w+)*) ?:?", doc.split("Parameters\n----------\n")[1], re.M))
        documented = {n for group in names for n in group.split(", ")}
        params = set(inspect.signature(function).parameters) - {"self"}
        assert params <= documented | {"x"}, (params - documented)


def test_docstrings_name_the_cascades_stages():
    doc = zelexp.__doc__
    assert "interval" not in doc.lower()
    assert all(stage in doc for stage in ("semi-static", "fixed-width", "dynamic (filtered)", "exact"))


def test_nearest_states_its_cost():
    doc = zelexp.nearest.__doc__
    assert re.search(r"\d+ ns per element", doc) and "compare" in doc


# ---------------------------------------------------------------------------
# Error messages of scalar input: no index where there is none.

@pytest.mark.parametrize("call,words", [
    (lambda: zelexp.Quadratics(np.int64(2**53 + 1), 2.0, 3.0, True), r"a: the integer 9007199254740993 is not"),
    (lambda: zelexp.Quadratics(1.0, 2.0, np.uint64(2**62 + 1), True), r"c: the integer \d+ is not"),
    (lambda: zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), np.array(2**60 + 1)), r"y: the integer"),
    (lambda: zelexp.Quadratics(np.array([1, 2**53 + 1]), 2.0, 3.0, True), r"at index 1 is not"),
    (lambda: zelexp.Quadratics(np.array([[1, 2**53 + 1]]), 2.0, 3.0, True), r"at index \(0, 1\) is not"),
], ids=["scalar-int64", "scalar-uint64", "scalar-y", "vector", "matrix"])
def test_errors_name_an_index_only_for_arrays(call, words):
    with pytest.raises(ValueError, match=words) as error:
        call()
    assert "index ()" not in str(error.value)


@pytest.mark.skipif(np.finfo(np.longdouble).nmant <= 52, reason="long double is a double here")
def test_long_double_scalar_errors_name_no_index():
    fine = np.longdouble(1) + np.longdouble(2.0) ** -60
    with pytest.raises(ValueError, match="not a float64") as error:
        zelexp.Quadratics(np.array(fine), 2.0, 3.0, True)
    assert "index" not in str(error.value)


# ---------------------------------------------------------------------------
# The faults of records: one text for each code, the same in every error.

def test_every_fault_code_has_one_text_used_by_every_error():
    records = {1: (1.0, math.nan, 3.0), 2: (-1.0, 2.0, 3.0), 3: (1.0, 3.0, 9.0)}
    assert set(_core.fault_texts) == set(records)
    assert len(set(_core.fault_texts.values())) == len(records)
    for code, (a, b, c) in records.items():
        assert _core.fault_one(a, b, c) == code
        assert _core.first_fault(np.array([1.0, a]), np.array([2.0, b]), np.array([3.0, c])) == (1, code)
        text = _core.fault_texts[code]
        with pytest.raises(ValueError) as error:
            zelexp.Quadratics(a, b, c, True).check()
        assert str(error.value).endswith(f") {text}"), str(error.value)
        for part in (math.floor, math.ceil, math.trunc, round):
            with pytest.raises(ValueError) as error:
                part(zelexp.Quadratic(a, b, c, True))
            assert f" {text}, so its value is not decided exactly" in str(error.value), str(error.value)
