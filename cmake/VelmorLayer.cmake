# velmor_layer(NAME name [SOURCES ...] [WIN32_SOURCES ...] [NATIVE_SOURCES ...] [DEPS ...])
# One library per layer of src/: velmor_<name>, built from src/<name>/. DEPS are the layers (and
# outside libraries) it may use; nothing else is reachable from its sources. Its headers are
# included as "<name>/File.h" through an include root of its own, a directory holding only the
# link <name> -> src/<name>, which is handed on to the targets that link the layer. A layer that
# includes the header of a layer it does not list fails to compile.
function(velmor_layer)
    cmake_parse_arguments(L "" "NAME" "SOURCES;WIN32_SOURCES;NATIVE_SOURCES;DEPS" ${ARGN})
    set(target velmor_${L_NAME})
    add_library(${target} STATIC ${L_SOURCES})
    if(WIN32)
        target_sources(${target} PRIVATE ${L_WIN32_SOURCES})
    else()
        target_sources(${target} PRIVATE ${L_NATIVE_SOURCES})
    endif()
    set(root ${CMAKE_BINARY_DIR}/layers/${L_NAME})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${L_NAME} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_DEPS})
endfunction()
