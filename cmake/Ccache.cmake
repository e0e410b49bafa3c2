# Compiles through ccache when it is there.
#
# ccache takes a unit compiled after a precompiled header only when told that the header's
# macros and time macros need not be hashed (the header is rebuilt from the same lines in every
# build, so its file times are new as well). Paths under the clone's parent folder are hashed
# relative to the build folder, and the build folder itself is not hashed, so a fresh clone at
# another place, or a second build folder at the same depth, reuses what an earlier build
# compiled.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  get_filename_component(PELLOMAR_CCACHE_BASE "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PELLOMAR_CCACHE_BASE}" CCACHE_NOHASHDIR=1
      "${CCACHE_PROGRAM}")
endif()
