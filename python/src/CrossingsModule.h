#ifndef ZELEXP_PYTHON_CROSSINGS_MODULE_H
#define ZELEXP_PYTHON_CROSSINGS_MODULE_H

// The crossing points' part of zelexp._core (CrossingsModule.cpp).

#include <pybind11/pybind11.h>

namespace zelexp_python {

// Adds the crossing store and the functions on crossing points to m.
void DefineCrossings(pybind11::module_& m);

}  // namespace zelexp_python

#endif
