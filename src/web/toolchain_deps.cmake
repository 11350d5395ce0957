# What the native build finds as Debian packages, made available to the emscripten toolchain: glm and
# nlohmann-json headers from the system (header-only), SQLite compiled from its amalgamation, no threads.
enable_language(C)

# Debian's headers cannot go on the include path whole (they would shadow emscripten's libc), so only
# the two header-only libraries are linked into a folder of their own.
set(BUSGAME_SYSDEPS ${CMAKE_BINARY_DIR}/sysdeps/include)
file(MAKE_DIRECTORY ${BUSGAME_SYSDEPS})
foreach(dir glm nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/bootstrap.sh web installs it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${BUSGAME_SYSDEPS}/${dir} SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${BUSGAME_SYSDEPS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${BUSGAME_SYSDEPS})
add_library(Threads::Threads INTERFACE IMPORTED)

# The amalgamation comes out of a pinned, checksummed npm tarball (scripts/fetch_sqlite.sh).
set(BUSGAME_SQLITE_DIR ${CMAKE_BINARY_DIR}/deps/sqlite)
if(NOT EXISTS ${BUSGAME_SQLITE_DIR}/sqlite3.c)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch_sqlite.sh ${BUSGAME_SQLITE_DIR}
                  RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "could not fetch the SQLite amalgamation")
  endif()
endif()
add_library(busgame_sqlite STATIC ${BUSGAME_SQLITE_DIR}/sqlite3.c)
target_include_directories(busgame_sqlite SYSTEM PUBLIC ${BUSGAME_SQLITE_DIR})
# One thread, no extensions; the store only needs plain tables.
target_compile_definitions(busgame_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_DQS=0)
target_compile_options(busgame_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS busgame_sqlite)

# This libc++ has only <experimental/coroutine>: the shim in compat/ maps it into std.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/web/compat)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine> -fexceptions)
add_link_options(-fexceptions)

# emcc's JavaScript optimiser needs Debian's acorn, which node finds only through NODE_PATH.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
