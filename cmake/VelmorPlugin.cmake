# velmor_plugin(NAME name OUTPUT_DIR dir SOURCES ... [DEF file.def] [LIBS ...])
# Builds a plug-in DLL named exactly NAME.dll (no "lib" prefix), against the SDK, with the
# static runtime, so a plug-in is one file that needs only Windows' own DLLs.
function(velmor_plugin)
    cmake_parse_arguments(P "" "NAME;OUTPUT_DIR;DEF" "SOURCES;LIBS" ${ARGN})
    add_library(${P_NAME} SHARED ${P_SOURCES} ${P_DEF})
    target_include_directories(${P_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
    target_link_libraries(${P_NAME} PRIVATE velmor_sdk ${P_LIBS})
    # Exports come from the .def file alone (undecorated, extern "C").
    if(P_DEF)
        target_link_options(${P_NAME} PRIVATE -Wl,--kill-at)
    endif()
    set_target_properties(${P_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${P_NAME}
        RUNTIME_OUTPUT_DIRECTORY ${P_OUTPUT_DIR} LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR})
    # What goes into the program folder ships stripped; the test plug-ins keep their symbols.
    string(FIND "${P_OUTPUT_DIR}" "${CMAKE_BINARY_DIR}/dist/" shipped)
    if(shipped EQUAL 0)
        velmor_ship_stripped(${P_NAME})
        set_property(GLOBAL APPEND PROPERTY VELMOR_SHIPPED_TARGETS ${P_NAME})
    endif()
endfunction()

# velmor_codec_plugin(NAME name SOURCES ... LIBS ...): an input plug-in on the decoder shell,
# with the shell's fixed export list. Every decoder we ship is one.
function(velmor_codec_plugin)
    cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.def)
    file(WRITE ${def} "LIBRARY ${P_NAME}.dll\nEXPORTS\n")
    foreach(export velmorGetInModule2 velmorGetExtendedFileInfo velmorGetExtendedFileInfoW
            velmorSetExtendedFileInfo velmorSetExtendedFileInfoW velmorWriteExtendedFileInfo
            velmorGetExtendedRead_open velmorGetExtendedRead_openW
            velmorGetExtendedRead_open_float velmorGetExtendedRead_openW_float
            velmorGetExtendedRead_getData velmorGetExtendedRead_setTime
            velmorGetExtendedRead_close)
        file(APPEND ${def} "    ${export}\n")
    endforeach()
    velmor_plugin(NAME ${P_NAME} OUTPUT_DIR ${VELMOR_PLUGIN_DIR}
        SOURCES ${P_SOURCES} ${CMAKE_SOURCE_DIR}/plugins/decoder_shell/DecoderPlugin.cpp
        DEF ${def}
        LIBS velmor_media ${P_LIBS} user32 kernel32)
endfunction()

# velmor_component(NAME name SOURCES ... LIBS ...): a system component (name.v5s in the program
# folder's System/) on the component shell, which offers the one service its sources name.
function(velmor_component)
    cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.def)
    file(WRITE ${def} "LIBRARY ${P_NAME}.v5s\nEXPORTS\n    GetVelmor5SystemComponent\n")
    velmor_plugin(NAME ${P_NAME} OUTPUT_DIR ${CMAKE_BINARY_DIR}/dist/Velmor/System
        SOURCES ${P_SOURCES} ${CMAKE_SOURCE_DIR}/plugins/component_shell/ServiceComponent.cpp
        DEF ${def}
        LIBS ${P_LIBS})
    set_target_properties(${P_NAME} PROPERTIES SUFFIX ".v5s")
    add_test(NAME pe.${P_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/pe/check_pe.sh
        $<TARGET_FILE:${P_NAME}> dll)
endfunction()
