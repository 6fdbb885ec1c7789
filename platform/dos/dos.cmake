# The DOS program, build/dos/ZORVAPP.COM: the core and platform/dos compiled
# by the machine's own g++ for 16-bit x86, freestanding, and laid out by
# com.ld as a .COM at 100h. Also the DOS tests' helper SCRDUMP.COM. Built
# with plain commands rather than a second toolchain, so it sits beside the
# host build in one tree. Link-time optimisation lets the core's port and
# screen calls become the instructions themselves, so that a fade step fits
# in one frame on a slow 386.
set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_CXX_FLAGS -m16 -march=i386 -std=c++17 -Os -ffreestanding -nostdlib
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector
  -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections -flto
  -Wall -Wextra -I${CMAKE_SOURCE_DIR})
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)

# dos_object(<variable> <source>): compiles one C++ source to an object under
# build/dos and appends the object to the list <variable>.
function(dos_object list source)
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  set(object ${DOS_DIR}/obj/${folder}_${name}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    VERBATIM)
  set(${list} ${${list}} ${object} PARENT_SCOPE)
endfunction()

# dos_program(<file> <objects...>): links a .COM from the start-up and objects.
function(dos_program file)
  add_custom_command(OUTPUT ${DOS_DIR}/${file}
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -march=i386 -Os -flto -ffreestanding -fno-pic -nostdlib -static -no-pie
            -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,-Map,${DOS_DIR}/${file}.map
            -o ${DOS_DIR}/${file} ${DOS_DIR}/obj/start.o ${ARGN}
    DEPENDS ${DOS_DIR}/obj/start.o ${ARGN} ${DOS_LINKER_SCRIPT}
    VERBATIM)
endfunction()

file(MAKE_DIRECTORY ${DOS_DIR}/obj)
add_custom_command(OUTPUT ${DOS_DIR}/obj/start.o
  COMMAND ${CMAKE_CXX_COMPILER} -m16 -c ${CMAKE_SOURCE_DIR}/platform/dos/start.S -o ${DOS_DIR}/obj/start.o
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/start.S
  VERBATIM)

file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp)
set(DOS_PROGRAM_OBJECTS)
foreach(source ${CORE_SOURCES} ${DOS_PLATFORM_SOURCES}
    ${CMAKE_BINARY_DIR}/generated/images/form_image.cpp
    ${CMAKE_BINARY_DIR}/generated/images/filename_image.cpp
    ${CMAKE_BINARY_DIR}/generated/images/logo_image.cpp)
  dos_object(DOS_PROGRAM_OBJECTS ${source})
endforeach()
dos_program(ZORVAPP.COM ${DOS_PROGRAM_OBJECTS})

set(DOS_HELPER_OBJECTS)
dos_object(DOS_HELPER_OBJECTS ${CMAKE_SOURCE_DIR}/tests/dos/screendump.cpp)
dos_program(SCRDUMP.COM ${DOS_HELPER_OBJECTS})

add_custom_target(dos ALL DEPENDS ${DOS_DIR}/ZORVAPP.COM ${DOS_DIR}/SCRDUMP.COM)
add_dependencies(dos zorvcore)
add_dependencies(bench dos)

# The DOS program in DOSBox, one session per case.
if(BUILD_TESTING)
  add_python_test(dos_program tests/dos/test_dos.py TIMEOUT 600)
endif()
