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
    velmor_register_layer_target(${target})
endfunction()

# Adds a library to the layer graph that velmor_check_layers walks (velmor_layer does it for its
# own; a layer's second library calls this).
function(velmor_register_layer_target target)
    set_property(GLOBAL APPEND PROPERTY VELMOR_LAYER_TARGETS ${target})
endfunction()

# velmor_find_layer_cycle(<out> NODES ...): the graph is given as variables DEPS_<node> (the
# nodes each node links); <out> is set to a cycle as "a -> b -> a", or to "" when there is none.
# Deps that are not nodes (outside libraries) are ignored.
function(velmor_find_layer_cycle out)
    cmake_parse_arguments(G "" "" "NODES" ${ARGN})
    foreach(start IN LISTS G_NODES)
        # Breadth-first from start, remembering how each node was reached.
        set(queue ${start})
        set(seen "")
        set(via_${start} "")
        while(queue)
            list(POP_FRONT queue node)
            foreach(next IN LISTS DEPS_${node})
                if(NOT next IN_LIST G_NODES)
                    continue()
                endif()
                if(next STREQUAL start)
                    set(path ${start})
                    set(at ${node})
                    while(NOT at STREQUAL start)
                        list(INSERT path 1 ${at})
                        set(at ${via_${at}})
                    endwhile()
                    list(APPEND path ${start})
                    list(JOIN path " -> " text)
                    set(${out} "${text}" PARENT_SCOPE)
                    return()
                endif()
                if(NOT next IN_LIST seen)
                    list(APPEND seen ${next})
                    set(via_${next} ${node})
                    list(APPEND queue ${next})
                endif()
            endforeach()
        endwhile()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# Stops the configuration when the layer libraries link one another in a circle: the linker
# would accept it, so it is checked here.
function(velmor_check_layers)
    get_property(nodes GLOBAL PROPERTY VELMOR_LAYER_TARGETS)
    foreach(node IN LISTS nodes)
        get_target_property(DEPS_${node} ${node} LINK_LIBRARIES)
        if(NOT DEPS_${node})
            set(DEPS_${node} "")
        endif()
    endforeach()
    velmor_find_layer_cycle(cycle NODES ${nodes})
    if(cycle)
        message(FATAL_ERROR "The layer libraries link in a circle: ${cycle}")
    endif()
endfunction()
