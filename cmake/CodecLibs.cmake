# Imported targets for the codec libraries tools/setup builds for the Windows target (static,
# from Debian's source packages).
set(VELMOR_CODEC_PREFIX ${VELMOR_DEPS}/i686-w64-mingw32)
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
