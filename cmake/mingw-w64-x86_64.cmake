# Cross-compiles Quarvel for Windows x86-64 with Debian's mingw-w64 (posix
# threads, for std::thread), and runs what it builds under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

# Libraries come from the mingw-w64 sysroot and from GLFW's Windows build,
# which scripts/setup puts into .deps/; programs from the build machine.
get_filename_component(quarvel_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target} ${quarvel_top}/.deps/glfw-windows)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, the C++ and threads runtimes included, so the programs
# run on a Windows with nothing installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs and GoogleTest's discovery run under Wine, in a prefix private
# to the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${quarvel_top}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
