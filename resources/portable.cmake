# Packs tavrin-VERSION-linux-ARCH.tar.gz: one folder with the program, its extension of the web
# engine, its page and a short README, which runs from wherever it is unpacked (the program finds
# html/ and web-extension/ and keeps tavrin.ini beside itself). Run with "cmake -P", EXE, SOURCE_DIR,
# VERSION, ARCH and OUTPUT_DIR defined; STRIP, when set, names the strip tool.

set(_name "tavrin-${VERSION}")
set(_stage "${OUTPUT_DIR}/portable")
set(_folder "${_stage}/${_name}")
file(REMOVE_RECURSE "${_stage}")
file(MAKE_DIRECTORY "${_folder}")
file(COPY "${EXE}" DESTINATION "${_folder}")
# The extension is built beside the program, as it is installed.
get_filename_component(_built "${EXE}" DIRECTORY)
set(_extension "${_built}/web-extension/tavrin-web-extension.so")
if(NOT EXISTS "${_extension}")
    message(FATAL_ERROR "No web extension beside ${EXE}: ${_extension}")
endif()
file(COPY "${_extension}" DESTINATION "${_folder}/web-extension")
if(STRIP)
    execute_process(COMMAND "${STRIP}" "${_folder}/tavrin" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${_folder}/web-extension/tavrin-web-extension.so"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
file(COPY "${SOURCE_DIR}/html" DESTINATION "${_folder}")

# The WebKitGTK the program was built against names its runtime package: 4.0 (Debian 12) or
# 4.1 (Debian 13) ship under different names.
find_program(_objdump NAMES objdump REQUIRED)
execute_process(COMMAND "${_objdump}" -p "${EXE}" OUTPUT_VARIABLE _dump COMMAND_ERROR_IS_FATAL ANY)
if(_dump MATCHES "NEEDED +libwebkit2gtk-4\\.0\\.so")
    set(_webkit libwebkit2gtk-4.0-37)
elseif(_dump MATCHES "NEEDED +libwebkit2gtk-4\\.1\\.so")
    set(_webkit libwebkit2gtk-4.1-0)
else()
    message(FATAL_ERROR "${EXE} links no WebKitGTK 4.0 or 4.1 library")
endif()
file(COPY "${SOURCE_DIR}/resources/tavrin.svg" DESTINATION "${_folder}")
file(WRITE "${_folder}/README.txt" "Tavrin ${VERSION}, a desktop clock that fills the screen and keeps the display awake.

Start it with ./tavrin (-f for full screen). It keeps its settings and alarms in tavrin.ini in
this folder, so keep the folder where you may write. The clock rings alarms only while it runs.

It needs these Debian packages (apt-get install ...):
libwxgtk-webview3.2-1 libwxgtk3.2-1 libwxbase3.2-1 ${_webkit} libgtk-3-0
libglib2.0-0 libx11-6 libxss1
")
set(_archive "${OUTPUT_DIR}/${_name}-linux-${ARCH}.tar.gz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${_archive}" "${_name}" WORKING_DIRECTORY "${_stage}"
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Packed ${_archive}")
