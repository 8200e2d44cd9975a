# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix thread model
# (std::thread, std::jthread and std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplo x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplo}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplo}-g++-posix)
set(CMAKE_RC_COMPILER ${triplo}-windres)
set(CMAKE_AR ${triplo}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triplo}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built for Windows live in the mingw sysroot and in the prefixes listed in
# QUINZOLA_PREFIXOS_WINDOWS (set by scripts/build-windows); programs (moc, rcc, uic)
# come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triplo} $ENV{QUINZOLA_PREFIXOS_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
