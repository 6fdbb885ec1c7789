# The DOS program, build/dos/ZORVAPP.COM: the core and platform/dos compiled
# by the machine's own g++ for 16-bit x86, freestanding, and laid out by
# com.ld as a .COM at 100h. Also, for the tests and the benchmark only, the
# DOS tests' helper SCRDUMP.COM. Built with plain commands rather than a
# second toolchain, so it sits beside the host build in one tree. Link-time
# optimisation lets the core's port and screen calls become the
# instructions themselves, so that a fade step fits in one frame on a slow
# 386. DOS_CXX_FLAGS is the one list of 16-bit flags: the compiles, the
# links and the core's 16-bit test all take it.
set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_CXX_FLAGS -m16 -march=i386 -std=c++17 -Os -ffreestanding -nostdlib
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector
  -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections -flto
  -Wall -Wextra -I${CMAKE_SOURCE_DIR})
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)

# dos_object(<variable> <source>): compiles one C++ or assembly source to an
# object under build/dos/obj, at the source's own path below the source or
# build tree (so no two objects share a name), and appends it to <variable>.
function(dos_object list source)
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${source})
  if(relative MATCHES "^\\.\\.")
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  endif()
  set(object ${DOS_DIR}/obj/${relative}.o)
  get_filename_component(folder ${object} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    VERBATIM)
  set(${list} ${${list}} ${object} PARENT_SCOPE)
endfunction()

# dos_program(<file> <sources...>): a .COM from the start-up and the sources.
function(dos_program file)
  set(objects)
  foreach(source ${CMAKE_SOURCE_DIR}/platform/dos/start.S ${ARGN})
    dos_object(objects ${source})
  endforeach()
  add_custom_command(OUTPUT ${DOS_DIR}/${file}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -static -no-pie
            -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,-Map,${DOS_DIR}/${file}.map
            -o ${DOS_DIR}/${file} ${objects}
    DEPENDS ${objects} ${DOS_LINKER_SCRIPT}
    VERBATIM)
endfunction()

# The core as the host builds it, generated screens included.
get_target_property(DOS_CORE_SOURCES zorvcore SOURCES)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp)
dos_program(ZORVAPP.COM ${DOS_CORE_SOURCES} ${DOS_PLATFORM_SOURCES})
add_custom_target(dos ALL DEPENDS ${DOS_DIR}/ZORVAPP.COM)
add_dependencies(dos zorvcore)

dos_program(SCRDUMP.COM ${CMAKE_SOURCE_DIR}/tests/dos/screendump.cpp ${CMAKE_SOURCE_DIR}/tests/dos/resident_hooks.S)
if(BUILD_TESTING)
  add_custom_target(dos_test_helpers ALL DEPENDS ${DOS_DIR}/SCRDUMP.COM)
else()
  add_custom_target(dos_test_helpers DEPENDS ${DOS_DIR}/SCRDUMP.COM)
endif()
add_dependencies(bench dos dos_test_helpers)

if(BUILD_TESTING)
  # Every core source compiles for 16-bit x86 as a freestanding program, with
  # the DOS program's own compiler and flags (one argument).
  string(JOIN " " dos_flags_argument ${DOS_CXX_FLAGS})
  add_test(NAME core_freestanding_16bit
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_core_16bit.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${CMAKE_CXX_COMPILER} ${dos_flags_argument}
            "$<FILTER:$<TARGET_PROPERTY:zorvcore,SOURCES>,INCLUDE,\\.cpp$>"
    COMMAND_EXPAND_LISTS)

  # The DOS program in DOSBox and DOSBox-X, one session per case.
  add_python_test(dos_program tests/dos/test_dos.py TIMEOUT 600)
endif()
