# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's headers keep their order: engine.h is the façade on top, so
# no file below it includes it (only the façade's own implementation), and
# the public headers include no header of the engine's insides.
#   cmake -DMEDIA_DIR=src/media -DPUBLIC_HEADERS=a.h:b.h -P header_rules.cmake
cmake_minimum_required(VERSION 3.25)
set(facade_implementation engine.cpp engine_impl.h)
string(REPLACE ":" ";" PUBLIC_HEADERS "${PUBLIC_HEADERS}")
file(GLOB sources RELATIVE ${MEDIA_DIR} ${MEDIA_DIR}/*.h ${MEDIA_DIR}/*.cpp)
set(faults "")
foreach(file IN LISTS sources)
    file(STRINGS ${MEDIA_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
        if(header STREQUAL "engine.h" AND NOT file IN_LIST facade_implementation)
            list(APPEND faults "${file} includes engine.h, the façade above it")
        endif()
        if(file IN_LIST PUBLIC_HEADERS AND NOT header IN_LIST PUBLIC_HEADERS)
            list(APPEND faults "public ${file} includes ${header}, which callers cannot see")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
