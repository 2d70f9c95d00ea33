# This machine's compiler without its 128-bit integer type, the model of a
# compiler that has none, as MSVC has none: Boost.Multiprecision then builds
# the extended type's significand from 32-bit limbs with 64-bit products,
# where it would otherwise use 64-bit limbs with 128-bit products.  Boost
# decides by __SIZEOF_INT128__ alone (BOOST_HAS_INT128 in Boost.Config), and
# the pane arithmetic must come out the same either way.
#
#   cmake -S . -B build-limbs-32 -DCMAKE_TOOLCHAIN_FILE=cmake/limbs-32.cmake

set(CMAKE_C_FLAGS_INIT -U__SIZEOF_INT128__)
set(CMAKE_CXX_FLAGS_INIT -U__SIZEOF_INT128__)
