# SPDX-License-Identifier: GPL-3.0-or-later
# The windows reach each other only through the registry: no file of a window
# folder includes a header of another window folder, by name or by a path,
# and no folder below the windows (the registry's interfaces, the toolkit,
# the player, the platform layer) includes a window's header at all.
#   cmake -DWINDOW_DIRS=a:b -DBELOW_DIRS=c:d -P folder_rules.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE ":" ";" WINDOW_DIRS "${WINDOW_DIRS}")
string(REPLACE ":" ";" BELOW_DIRS "${BELOW_DIRS}")

# The headers of each window folder, and the folders' names.
set(window_names "")
foreach(dir IN LISTS WINDOW_DIRS)
    get_filename_component(name ${dir} NAME)
    list(APPEND window_names ${name})
    file(GLOB headers RELATIVE ${dir} ${dir}/*.h)
    set(headers_of_${name} ${headers})
endforeach()

# Appends to `faults` each include of `file` that names a window other than `own`.
function(check_includes file own)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE ".*[\"<]([^\">]+)[\">].*" "\\1" included "${line}")
        get_filename_component(base ${included} NAME)
        string(REPLACE "/" ";" parts "${included}")
        foreach(name IN LISTS window_names)
            if(name STREQUAL own)
                continue()
            endif()
            if(base IN_LIST headers_of_${name} AND NOT base IN_LIST headers_of_${own})
                list(APPEND faults "${file} includes ${included}, a header of the ${name} window")
            elseif(name IN_LIST parts)
                list(APPEND faults "${file} includes ${included}, in the ${name} window's folder")
            endif()
        endforeach()
    endforeach()
    set(faults ${faults} PARENT_SCOPE)
endfunction()

set(faults "")
foreach(dir IN LISTS WINDOW_DIRS BELOW_DIRS)
    get_filename_component(own ${dir} NAME)
    file(GLOB sources ${dir}/*.h ${dir}/*.cpp)
    foreach(file IN LISTS sources)
        check_includes(${file} ${own})
    endforeach()
endforeach()
if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "windows reach each other only through the registry:\n${text}")
endif()
list(LENGTH WINDOW_DIRS windows)
message(STATUS "${windows} window folders, none includes another")
