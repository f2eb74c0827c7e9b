# Installs the package as a user would, into a fresh virtual environment that
# sees the system's packages, and imports it from outside the source tree:
#   python -m venv --system-site-packages VENV
#   VENV/bin/pip install --no-build-isolation <copy of python/>
# and checks the installed version and type declarations.
# The copy keeps the build out of the source tree; ZELEXP_SOURCE_DIR points
# setup.py at the project. PIP_NO_INDEX makes sure nothing is downloaded;
# two build jobs, beside the other tests.
# Arguments: -DPYTHON=... -DSOURCE_DIR=... -DWORK_DIR=...
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SOURCE_DIR}/python/ DESTINATION ${WORK_DIR}/package
  PATTERN build EXCLUDE PATTERN *.egg-info EXCLUDE PATTERN __pycache__ EXCLUDE)

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

run("python -m venv --system-site-packages (python3-venv)"
  ${PYTHON} -m venv --system-site-packages ${WORK_DIR}/venv)
run("pip install --no-build-isolation"
  ${CMAKE_COMMAND} -E env ZELEXP_SOURCE_DIR=${SOURCE_DIR} ZELEXP_JOBS=2 PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1
  ${WORK_DIR}/venv/bin/python -m pip install --no-build-isolation ${WORK_DIR}/package)
run("import zelexp from the installed package"
  ${CMAKE_COMMAND} -E env --unset=PYTHONPATH ${WORK_DIR}/venv/bin/python -c
  "import zelexp, os; assert os.path.dirname(zelexp.__file__).startswith(os.path.realpath('${WORK_DIR}/venv')), zelexp.__file__; q = zelexp.Quadratics([1.0, 1.0], 2.0, 3.0, [True, False]); assert zelexp.compare(q, 2.0).tolist() == [-1, 1]")
# The version pip recorded (setup.py's, from CMakeLists.txt) is the one the
# extension was built with; the type declarations are installed (PEP 561).
run("the installed version, stub and py.typed"
  ${CMAKE_COMMAND} -E env --unset=PYTHONPATH ${WORK_DIR}/venv/bin/python -c
  "import importlib.metadata as m, os, zelexp; assert zelexp.__version__ == m.version('zelexp'), (zelexp.__version__, m.version('zelexp')); d = os.path.dirname(zelexp.__file__); assert all(os.path.isfile(os.path.join(d, f)) for f in ('__init__.pyi', 'py.typed')), os.listdir(d)")
