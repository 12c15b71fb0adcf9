# qrv_link_check(NAME): links a module's objects alone into a shared object that may leave no symbol
# undefined, so a module that calls into a library its DEPS do not name fails to link here instead of
# being rescued by a program that happens to link everything. Only in the plain build: the sanitizer
# runtimes are not linked into shared objects, and WebAssembly has none.
function(qrv_link_check name)
  if(QRV_SANITIZE OR QRV_FUZZ OR EMSCRIPTEN)
    return()
  endif()
  add_library(${name}_link_check SHARED $<TARGET_OBJECTS:${name}>)
  target_link_libraries(${name}_link_check PRIVATE ${name})
  target_link_options(${name}_link_check PRIVATE -Wl,--no-undefined)
  set_target_properties(${name}_link_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/link_check")
endfunction()

# qrv_layer(NAME FOLDER DEPS...): records the folders a library may include from, its own and those
# its DEPS reach. A group target (`engine`, `game`) is recorded with FOLDER "".
function(qrv_layer name folder)
  set(folders ${folder})
  foreach(dep ${ARGN})
    get_property(known GLOBAL PROPERTY QRV_FOLDERS_${dep} SET)
    if(known)
      get_property(dep_folders GLOBAL PROPERTY QRV_FOLDERS_${dep})
      list(APPEND folders ${dep_folders})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY QRV_FOLDERS_${name} ${folders})
endfunction()

# qrv_include_check(NAME FOLDER): before a library compiles, every file in its folder must include
# headers of engine/ and game/ only from folders its DEPS reach (cmake/check_includes.cmake). A
# header-only use of a higher layer leaves no symbol for the link check to miss, so it fails here.
function(qrv_include_check name folder)
  file(GLOB files CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  get_property(allowed GLOBAL PROPERTY QRV_FOLDERS_${name})
  set(config "${CMAKE_BINARY_DIR}/layers/${name}.cmake")
  file(CONFIGURE OUTPUT "${config}" CONTENT
    "set(MODULE ${name})\nset(SOURCE_ROOT \"${CMAKE_SOURCE_DIR}\")\nset(FILES ${files})\nset(ALLOWED ${allowed})\n")
  set(stamp "${CMAKE_BINARY_DIR}/layers/${name}.stamp")
  list(TRANSFORM files PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE paths)
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -DSTAMP=${stamp} -P "${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake"
    DEPENDS ${paths} "${config}" "${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake"
    COMMENT "Checking the includes of ${name}" VERBATIM)
  add_custom_target(${name}_includes DEPENDS "${stamp}")
  add_dependencies(${name} ${name}_includes)
endfunction()

# qrv_module(NAME DIR <folder> [DEPS ...])
# One library per folder: every .cpp directly in the folder. A folder with no sources yet gives an
# interface target, so dependants can link it before it fills.
function(qrv_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${M_DIR}/*.cpp")
  # The web build takes a folder's web/ files in place of the desktop files of the same name.
  if(EMSCRIPTEN)
    file(GLOB web_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${M_DIR}/web/*.cpp")
    foreach(w ${web_srcs})
      get_filename_component(w_name "${w}" NAME)
      list(REMOVE_ITEM srcs "${CMAKE_SOURCE_DIR}/${M_DIR}/${w_name}")
    endforeach()
    list(APPEND srcs ${web_srcs})
  endif()
  qrv_layer(${name} ${M_DIR} ${M_DEPS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    qrv_link_check(${name})
    qrv_include_check(${name} ${M_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# qrv_test(NAME DIR <folder under tests/> [DEPS ...])
# One GoogleTest program per folder; each test case becomes one CTest test.
function(qrv_test name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${T_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    QRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Tests read the forged pictures from the build's content folder.
  if(TARGET forge_content)
    add_dependencies(test_${name} forge_content)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QRV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QRV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# qrv_bench(NAME SOURCE [DEPS ...]): one Google Benchmark program per source file.
function(qrv_bench name)
  cmake_parse_arguments(B "" "SOURCE" "DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCE})
  target_include_directories(bench_${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qrv_fuzz(NAME SOURCE [DEPS ...]): a libFuzzer target, only in the QRV_FUZZ build.
function(qrv_fuzz name)
  cmake_parse_arguments(F "" "SOURCE" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCE})
  target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(fuzz_${name} PRIVATE ${F_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  # A short bounded run as a smoke test; longer runs are done by hand. The time cap keeps the slow
  # targets (those that touch files or run whole protocol steps) from setting the length of CI.
  add_test(NAME fuzz_${name} COMMAND fuzz_${name} -runs=200000 -max_total_time=60 -max_len=4096 -seed=1)
endfunction()

# qrv_add_sanitizer_defaults(): compiles cmake/sanitizer_defaults.cpp into every executable of the
# sanitizer builds (call once, after all folders are added).
function(qrv_add_sanitizer_defaults)
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.cpp")
      endif()
    endforeach()
  endwhile()
endfunction()
