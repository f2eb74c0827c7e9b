# Finds GMP's header and library and gives the imported target ZELExp::GMP.
# Used by the build and installed with the package config, whose exact
# arithmetic target carries ZELExp::GMP: its public headers include <gmp.h>.
#
# A GMP outside the system folders is found through CMAKE_PREFIX_PATH,
# ZELExpGMP_ROOT or GMP_ROOT (variable or environment), or by setting the
# cache entries GMP_INCLUDE_DIR and GMP_LIBRARY directly.
set(_zelexp_gmp_hints ${GMP_ROOT} $ENV{GMP_ROOT} ${ZELExpGMP_HINTS})
find_path(GMP_INCLUDE_DIR gmp.h HINTS ${_zelexp_gmp_hints} PATH_SUFFIXES include)
find_library(GMP_LIBRARY NAMES gmp libgmp HINTS ${_zelexp_gmp_hints} PATH_SUFFIXES lib)
unset(_zelexp_gmp_hints)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ZELExpGMP REQUIRED_VARS GMP_INCLUDE_DIR GMP_LIBRARY)

if(ZELExpGMP_FOUND AND NOT TARGET ZELExp::GMP)
  add_library(ZELExp::GMP UNKNOWN IMPORTED)
  set_target_properties(ZELExp::GMP PROPERTIES
    IMPORTED_LOCATION "${GMP_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${GMP_INCLUDE_DIR}")
endif()
