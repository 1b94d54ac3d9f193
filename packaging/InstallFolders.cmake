# Included by `cmake --install` before (VELMORA_INSTALL_STEP "before") and
# after ("after") the files are installed. install_manifest.txt lists the
# files an install wrote, not the folders it had to make for them; this
# writes those folders, the deepest first, to install_folders.txt in the
# build folder, so that the uninstall in the README removes them as well and
# leaves every folder that was there before.
#
# VELMORA_INSTALL_FOLDERS: the folders files go to, under the prefix.
# VELMORA_INSTALL_FOLDERS_FILE: where the list goes.
#
# Like the manifest, the list names the folders without $DESTDIR.
set(root "${CMAKE_INSTALL_PREFIX}")
set(destdir "$ENV{DESTDIR}")
if(VELMORA_INSTALL_STEP STREQUAL "before")
    set(VELMORA_MADE_FOLDERS)
    foreach(folder IN LISTS VELMORA_INSTALL_FOLDERS)
        set(path "${root}/${folder}")
        while(NOT path STREQUAL root)
            if(NOT EXISTS "${destdir}${path}")
                list(APPEND VELMORA_MADE_FOLDERS "${path}")
            endif()
            get_filename_component(path "${path}" DIRECTORY)
        endwhile()
    endforeach()
    if(NOT EXISTS "${destdir}${root}")
        list(APPEND VELMORA_MADE_FOLDERS "${root}")
    endif()
else()
    # Folders an earlier install made stay on the list while they are there.
    set(folders ${VELMORA_MADE_FOLDERS})
    if(EXISTS "${VELMORA_INSTALL_FOLDERS_FILE}")
        file(STRINGS "${VELMORA_INSTALL_FOLDERS_FILE}" earlier)
        list(APPEND folders ${earlier})
    endif()
    list(REMOVE_DUPLICATES folders)
    # The deepest first: each folder is empty by the time it is removed.
    set(keyed)
    foreach(path IN LISTS folders)
        if(IS_DIRECTORY "${destdir}${path}")
            string(REGEX REPLACE "[^/]" "" slashes "${path}")
            string(LENGTH "${slashes}" depth)
            math(EXPR key "1000 - ${depth}")
            list(APPEND keyed "${key}|${path}")
        endif()
    endforeach()
    list(SORT keyed)
    set(text "")
    foreach(entry IN LISTS keyed)
        string(REGEX REPLACE "^[0-9]+\\|" "" path "${entry}")
        string(APPEND text "${path}\n")
    endforeach()
    file(WRITE "${VELMORA_INSTALL_FOLDERS_FILE}" "${text}")
endif()
