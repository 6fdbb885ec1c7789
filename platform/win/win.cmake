# The Windows door, build/win/zorvapp.exe (and the staff's reader
# zorvread.exe): the core, the host's OS-neutral byte logic and platform/win
# compiled by mingw-w64's g++ for 64-bit Windows, linked static so that a
# board's machine needs no runtime DLL. Built with plain commands rather
# than a second toolchain, as the DOS program is, so it sits beside the host
# build in one tree. ZORVAPP_WIN_CXX and ZORVAPP_WIN_AR are the cross
# compiler and its archiver.
set(WIN_DIR ${CMAKE_BINARY_DIR}/win)
set(WIN_CXX_FLAGS -std=c++17 -O2 -Wall -Wextra -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN
  -DZORVAPP_VERSION="${PROJECT_VERSION}" -I${CMAKE_SOURCE_DIR})
set(WIN_LINK_FLAGS -static -static-libgcc -static-libstdc++)

# win_object(<variable> <source>): compiles one C++ source to an
# object under build/win/obj, at the source's own path below the source or
# build tree, and appends it to <variable>; once, however many archives and
# programs take it.
function(win_object list source)
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${source})
  if(relative MATCHES "^\\.\\.")
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  endif()
  set(object ${WIN_DIR}/obj/${relative}.o)
  set(${list} ${${list}} ${object} PARENT_SCOPE)
  get_property(compiled GLOBAL PROPERTY ZORVAPP_WIN_OBJECT_${relative} SET)
  if(compiled)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZORVAPP_WIN_OBJECT_${relative} TRUE)
  get_filename_component(folder ${object} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${object}
    COMMAND ${ZORVAPP_WIN_CXX} ${WIN_CXX_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    VERBATIM)
endfunction()

# win_archive(<file> <sources...>): a static library of the sources, from
# which a program takes only the objects it needs (as the host's libraries).
function(win_archive file)
  set(objects)
  foreach(source ${ARGN})
    win_object(objects ${source})
  endforeach()
  add_custom_command(OUTPUT ${WIN_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${WIN_DIR}/${file}
    COMMAND ${ZORVAPP_WIN_AR} rcs ${WIN_DIR}/${file} ${objects}
    DEPENDS ${objects}
    VERBATIM)
endfunction()

# win_program(<file> SOURCES <sources...> [ARCHIVES <archives...>]
# [LIBS <libraries...>]): a static .exe from the sources and the archives
# made by win_archive, linked with the Windows libraries named (ws2_32, ...).
function(win_program file)
  cmake_parse_arguments(PROGRAM "" "" "SOURCES;ARCHIVES;LIBS" ${ARGN})
  set(objects)
  foreach(source ${PROGRAM_SOURCES})
    win_object(objects ${source})
  endforeach()
  set(archives)
  foreach(archive ${PROGRAM_ARCHIVES})
    list(APPEND archives ${WIN_DIR}/${archive})
  endforeach()
  set(libraries)
  foreach(library ${PROGRAM_LIBS})
    list(APPEND libraries -l${library})
  endforeach()
  add_custom_command(OUTPUT ${WIN_DIR}/${file}
    COMMAND ${ZORVAPP_WIN_CXX} ${WIN_LINK_FLAGS} -o ${WIN_DIR}/${file} ${objects} ${archives} ${libraries}
    DEPENDS ${objects} ${archives}
    VERBATIM)
endfunction()

# The core as the host builds it, generated screens included.
get_target_property(WIN_CORE_SOURCES zorvcore SOURCES)
win_archive(libzorvcore.a ${WIN_CORE_SOURCES})
win_archive(libzorvcp437.a ${CMAKE_SOURCE_DIR}/cp437/cp437.cpp)

# The file services (the part the host shares and the Win32 part) and the
# sysop's log line's Win32 part (which needs ws2_32; its neutral line is
# among the host's shared sources).
win_archive(libzorvwinfiles.a ${CMAKE_SOURCE_DIR}/platform/host/file_phase.cpp
  ${CMAKE_SOURCE_DIR}/platform/win/files.cpp ${CMAKE_SOURCE_DIR}/platform/win/host_platform_log_win.cpp)

win_program(zorvread.exe SOURCES ${CMAKE_SOURCE_DIR}/tools/zorvread.cpp
  ARCHIVES libzorvcore.a libzorvcp437.a)

# The door's platform: the host's OS-neutral byte logic and the emulated PC,
# over platform/win's stream, signals, clock and start.
get_target_property(WIN_PC_SOURCES zorvpc SOURCES)
list(TRANSFORM WIN_PC_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
set(WIN_HOST_SOURCES ${HOST_SHARED_SOURCES} ${WIN_PC_SOURCES})
foreach(name caller_stream clock signals stream)
  list(APPEND WIN_HOST_SOURCES ${CMAKE_SOURCE_DIR}/platform/win/${name}.cpp)
endforeach()
win_archive(libzorvwinhost.a ${WIN_HOST_SOURCES})

# The door, build/win/zorvapp.exe: the host's main over the door's
# platform, its files and its log (ws2_32 for the log's peer of a socket
# of its own).
win_program(zorvapp.exe SOURCES ${CMAKE_SOURCE_DIR}/platform/host/main.cpp
  ARCHIVES libzorvcore.a libzorvwinhost.a libzorvwinfiles.a libzorvcp437.a LIBS ws2_32)
add_custom_target(win ALL DEPENDS ${WIN_DIR}/zorvread.exe ${WIN_DIR}/zorvapp.exe)
add_dependencies(win zorvcore)

# The tests' Windows programs: the file phase alone over the Win32 file
# services on the scripted machine (tests/faults/file_phase_driver.cpp),
# a holder of a file, standing for another run, the log line alone, and
# the tests' board that runs the door for a telnet caller (tests/win).
if(BUILD_TESTING)
  win_archive(libzorvscripted.a ${CMAKE_SOURCE_DIR}/tests/support/scripted_platform.cpp
    ${CMAKE_SOURCE_DIR}/platform/pc/pc.cpp ${CMAKE_SOURCE_DIR}/platform/pc/pc_platform.cpp)
  win_program(file_phase_driver.exe SOURCES ${CMAKE_SOURCE_DIR}/tests/faults/file_phase_driver.cpp
    ARCHIVES libzorvcore.a libzorvscripted.a libzorvwinfiles.a libzorvcp437.a LIBS shell32)
  win_program(hold_file.exe SOURCES ${CMAKE_SOURCE_DIR}/tests/win/hold_file.cpp)
  win_program(board.exe SOURCES ${CMAKE_SOURCE_DIR}/tests/win/board.cpp LIBS ws2_32)
  win_program(log_line.exe SOURCES ${CMAKE_SOURCE_DIR}/tests/win/log_line.cpp
    ARCHIVES libzorvwinhost.a libzorvwinfiles.a libzorvcp437.a LIBS ws2_32)
  add_custom_target(win_tests ALL DEPENDS ${WIN_DIR}/file_phase_driver.exe ${WIN_DIR}/hold_file.exe
    ${WIN_DIR}/log_line.exe ${WIN_DIR}/board.exe)
  add_dependencies(win_tests win)
endif()
