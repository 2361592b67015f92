# Sets TAVRIN_ICON_SOURCE, the sources that give the program its icon bundle.
# Where there are no icon resources, the PNGs in resources/icons are compiled in as byte
# arrays, in a header generated in the build folder whenever one of them changes.
#
# Run with "cmake -P" (OUTPUT, SIZES and ICON_DIR defined) it writes that header.

set(_tavrin_icon_sizes 16 20 24 32 40 48 64 96 128 256)

if(CMAKE_SCRIPT_MODE_FILE)
    set(_text "// Generated from resources/icons at build time; do not edit.\n#pragma once\n\n#include <cstddef>\n\n")
    string(APPEND _text "namespace tavrin_icons\n{\n")
    set(_table "")
    string(REPLACE "," ";" _sizes "${SIZES}")
    foreach(_n IN LISTS _sizes)
        file(READ "${ICON_DIR}/tavrin-${_n}.png" _hex HEX)
        string(LENGTH "${_hex}" _len)
        math(EXPR _bytes "${_len} / 2")
        # Sixteen bytes a line keeps the header readable and the compiler's lines short.
        string(REPEAT "[0-9a-f]" 32 _line)
        string(REGEX REPLACE "(${_line})" "\\1\n" _hex "${_hex}")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _hex "${_hex}")
        string(APPEND _text "static const unsigned char png${_n}[${_bytes}] = {\n${_hex}};\n\n")
        string(APPEND _table "    {${_n}, png${_n}, sizeof png${_n}},\n")
    endforeach()
    string(APPEND _text "struct Png\n{\n    int size;\n    const unsigned char* data;\n    std::size_t length;\n};\n\n")
    string(APPEND _text "static const Png all[] = {\n${_table}};\n\n} // namespace tavrin_icons\n")
    file(WRITE "${OUTPUT}" "${_text}")
    return()
endif()

set(TAVRIN_ICON_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src/app_icon.cpp)
cmake_path(NORMAL_PATH TAVRIN_ICON_SOURCE)

if(WIN32)
    # The resource script names its files relative to resources/.
    target_include_directories(tavrin PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    if(MSVC)
        # The manifest comes from the resource script; a second one from the linker would clash.
        target_link_options(tavrin PRIVATE /MANIFEST:NO)
    endif()
    return()
endif()

set(_tavrin_icon_dir ${CMAKE_CURRENT_LIST_DIR}/icons)
set(_tavrin_icon_out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(_tavrin_icon_header ${_tavrin_icon_out_dir}/tavrin_icon_data.h)
set(_tavrin_icon_pngs "")
foreach(_n IN LISTS _tavrin_icon_sizes)
    list(APPEND _tavrin_icon_pngs ${_tavrin_icon_dir}/tavrin-${_n}.png)
endforeach()
string(REPLACE ";" "," _tavrin_icon_size_arg "${_tavrin_icon_sizes}")

add_custom_command(
    OUTPUT ${_tavrin_icon_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_tavrin_icon_out_dir}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_tavrin_icon_header} -DICON_DIR=${_tavrin_icon_dir}
            -DSIZES=${_tavrin_icon_size_arg} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${_tavrin_icon_pngs} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Embedding the program icons"
    VERBATIM)

list(APPEND TAVRIN_ICON_SOURCE ${_tavrin_icon_header})
target_include_directories(tavrin PRIVATE ${_tavrin_icon_out_dir})
