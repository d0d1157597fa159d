# Imported targets for the codec libraries tools/setup builds for the Windows target (static,
# from Debian's source packages), and the shell our codec plug-ins share.
set(VELMOR_CODEC_PREFIX ${VELMOR_DEPS}/i686-w64-mingw32)
get_filename_component(VELMOR_CODEC_PLUGINS_DIR ${CMAKE_CURRENT_LIST_DIR}/../plugins ABSOLUTE)
foreach(lib ogg vorbis vorbisfile FLAC)
    if(NOT EXISTS ${VELMOR_CODEC_PREFIX}/lib/lib${lib}.a)
        message(FATAL_ERROR "lib${lib} for the Windows target is missing: run tools/setup")
    endif()
endforeach()
add_library(velmor_ogg STATIC IMPORTED)
set_target_properties(velmor_ogg PROPERTIES
    IMPORTED_LOCATION ${VELMOR_CODEC_PREFIX}/lib/libogg.a
    INTERFACE_INCLUDE_DIRECTORIES ${VELMOR_CODEC_PREFIX}/include)
add_library(velmor_vorbis STATIC IMPORTED)
set_target_properties(velmor_vorbis PROPERTIES
    IMPORTED_LOCATION ${VELMOR_CODEC_PREFIX}/lib/libvorbis.a
    INTERFACE_LINK_LIBRARIES velmor_ogg)
add_library(velmor_vorbisfile STATIC IMPORTED)
set_target_properties(velmor_vorbisfile PROPERTIES
    IMPORTED_LOCATION ${VELMOR_CODEC_PREFIX}/lib/libvorbisfile.a
    INTERFACE_LINK_LIBRARIES velmor_vorbis)
add_library(velmor_flac STATIC IMPORTED)
set_target_properties(velmor_flac PROPERTIES
    IMPORTED_LOCATION ${VELMOR_CODEC_PREFIX}/lib/libFLAC.a
    INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL
    INTERFACE_LINK_LIBRARIES velmor_ogg)

# velmor_codec_plugin(NAME name SOURCES ... LIBS ...): an input plug-in on the decoder shell,
# with the shell's fixed export list.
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
        SOURCES ${P_SOURCES} ${VELMOR_CODEC_PLUGINS_DIR}/decoder_shell/DecoderPlugin.cpp
        DEF ${def}
        LIBS velmor_media ${P_LIBS} user32 kernel32)
    target_include_directories(${P_NAME} PRIVATE ${VELMOR_CODEC_PLUGINS_DIR})
endfunction()
