# The one C++ standard of the program, its tests, benchmarks and fuzzers: C++17 (what the code
# needs, and Qt 6's own minimum), without compiler extensions. Raise it here, and only here.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
