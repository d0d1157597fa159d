# cmake -P LayerCycles.cmake: the cycle finder of the layer check, over small graphs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelmorLayer.cmake)

set(failures 0)
# expect(<name> <wanted cycle or "">) over the DEPS_ variables set before it.
macro(expect name wanted)
    velmor_find_layer_cycle(found NODES ${nodes})
    if(NOT found STREQUAL "${wanted}")
        message(SEND_ERROR "${name}: found \"${found}\", wanted \"${wanted}\"")
        math(EXPR failures "${failures} + 1")
    endif()
    foreach(n IN LISTS nodes)
        unset(DEPS_${n})
    endforeach()
endmacro()

# A diamond with outside libraries is no cycle.
set(nodes core ui player base)
set(DEPS_core ui player base ole32)
set(DEPS_ui base)
set(DEPS_player base velmor_sdk)
set(DEPS_base minizip)
expect(diamond "")

# Two layers naming each other.
set(nodes media playlist base)
set(DEPS_media base playlist)
set(DEPS_playlist media base)
expect(pair "media -> playlist -> media")

# A longer circle reached through a layer outside it: reported from its first member.
set(nodes core host services config base)
set(DEPS_core host)
set(DEPS_host services base)
set(DEPS_services config)
set(DEPS_config host base)
expect(ring "host -> services -> config -> host")

# A layer linking itself.
set(nodes base)
set(DEPS_base base)
expect(self "base -> base")

if(failures)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
message(STATUS "layer cycle cases passed")
