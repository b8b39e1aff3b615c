# Cross-building for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64). The -posix compilers, because the others have
# no std::thread or std::mutex. Programs are linked statically, so they
# run on a bare Windows (and under wine) with no runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOKOTOKO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOKOTOKO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOKOTOKO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOKOTOKO_MINGW_TRIPLE}-windres)

# Headers and libraries from the cross root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TOKOTOKO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
