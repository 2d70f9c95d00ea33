# This machine's compiler with long double as double (-mlong-double-64), the
# model of a compiler whose long double is double, as MSVC's is: the pane
# arithmetic must not lean on long double there either.  Everything built
# with it, GoogleTest included, must share the flag, since it changes the
# calling convention of every function that takes a long double.
#
#   cmake -S . -B build-long-double-64 -DCMAKE_TOOLCHAIN_FILE=cmake/long-double-64.cmake

set(CMAKE_C_FLAGS_INIT -mlong-double-64)
set(CMAKE_CXX_FLAGS_INIT -mlong-double-64)
