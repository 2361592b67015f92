# Packs tavrin-VERSION-linux-ARCH.tar.gz: one folder with the program, its page and a short
# README, which runs from wherever it is unpacked (the program finds html/ and keeps tavrin.ini
# beside itself). Run with "cmake -P", EXE, SOURCE_DIR, VERSION, ARCH and OUTPUT_DIR defined;
# STRIP, when set, names the strip tool.

set(_name "tavrin-${VERSION}")
set(_stage "${OUTPUT_DIR}/portable")
set(_folder "${_stage}/${_name}")
file(REMOVE_RECURSE "${_stage}")
file(MAKE_DIRECTORY "${_folder}")
file(COPY "${EXE}" DESTINATION "${_folder}")
if(STRIP)
    execute_process(COMMAND "${STRIP}" "${_folder}/tavrin" COMMAND_ERROR_IS_FATAL ANY)
endif()
file(COPY "${SOURCE_DIR}/html" DESTINATION "${_folder}")
file(COPY "${SOURCE_DIR}/resources/tavrin.svg" DESTINATION "${_folder}")
file(WRITE "${_folder}/README.txt" "Tavrin ${VERSION}, a desktop clock that fills the screen and keeps the display awake.

Start it with ./tavrin (-f for full screen). It keeps its settings and alarms in tavrin.ini in
this folder, so keep the folder where you may write. The clock rings alarms only while it runs.

It needs these Debian 12 packages (apt-get install ...):
libwxgtk-webview3.2-1 libwxgtk3.2-1 libwxbase3.2-1 libwebkit2gtk-4.0-37 libgtk-3-0
libglib2.0-0 libx11-6 libxss1
")
set(_archive "${OUTPUT_DIR}/${_name}-linux-${ARCH}.tar.gz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${_archive}" "${_name}" WORKING_DIRECTORY "${_stage}"
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Packed ${_archive}")
