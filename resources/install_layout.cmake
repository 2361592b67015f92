# Install-time steps of the Linux layout that install() rules cannot express, run with
# install(CODE "include(...)") so that they see the prefix given to "cmake --install".
# STEP is "before" (drop the files of the page that the last install left) or "after" (the
# desktop entry with the program's full path, the link on PATH, the list of installed files).
# APPDIR is the program's folder relative to the prefix; SOURCE_DIR the source tree.

get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_root "$ENV{DESTDIR}${_prefix}")
set(_manifest "${_root}/${APPDIR}/installed-files")

if(STEP STREQUAL "before")
    # A newer page may have fewer files; stale ones would load beside the new ones. Only what
    # the last install listed goes: files a user added to the folder stay.
    if(EXISTS "${_manifest}")
        file(STRINGS "${_manifest}" _old)
        foreach(_file IN LISTS _old)
            if(_file MATCHES "^${APPDIR}/html/" AND NOT _file MATCHES "\\.\\.")
                file(REMOVE "${_root}/${_file}")
            endif()
        endforeach()
    endif()
    return()
endif()

# The launcher names the program by its full path: ~/.local/bin is not on every PATH, and a
# link elsewhere could name another program.
set(_exe "${_prefix}/${APPDIR}/tavrin")
set(_exec "${_exe}")
if(NOT _exe MATCHES "^[A-Za-z0-9/._+-]+$")
    # Quoted as desktop entries quote arguments, then escaped as their strings are.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exe}")
    set(_exec "\"${_exec}\"")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "%" "%%" _exec "${_exec}")
endif()
file(READ "${SOURCE_DIR}/resources/org.tavrin.Tavrin.desktop" _entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${_exec}" _entry "${_entry}")
string(REGEX REPLACE "\nTryExec=[^\n]*" "" _entry "${_entry}")
string(REPLACE "\nExec=" "\nTryExec=${_exe}\nExec=" _entry "${_entry}")
set(_staged "${STAGING}")
file(WRITE "${_staged}/org.tavrin.Tavrin.desktop" "${_entry}")
file(INSTALL DESTINATION "${_prefix}/share/applications" TYPE FILE FILES "${_staged}/org.tavrin.Tavrin.desktop")

file(MAKE_DIRECTORY "${_root}/bin")
file(REMOVE "${_root}/bin/tavrin")
file(RELATIVE_PATH _target "${_prefix}/bin" "${_exe}")
file(CREATE_LINK "${_target}" "${_root}/bin/tavrin" SYMBOLIC)
message(STATUS "Installing: ${_root}/bin/tavrin -> ${_target}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_root}/bin/tavrin")

# What this install put where, relative to the prefix, for the uninstall and the next install.
set(_list "")
foreach(_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH _rel "${_root}" "${_file}")
    string(APPEND _list "${_rel}\n")
endforeach()
string(APPEND _list "${APPDIR}/installed-files\n")
file(WRITE "${_manifest}" "${_list}")
