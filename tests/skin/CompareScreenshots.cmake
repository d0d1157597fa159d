# Renders the README's pictures of the two bundled skins again and compares them byte for byte
# with the committed ones. Arguments: RENDER (skin_render), ART (the generator's output), DOCS,
# OUT (a scratch folder).
file(MAKE_DIRECTORY "${OUT}")
set(failed "")
foreach(pair "skin-slate.png;-" "skin-dusk.png;${ART}/Velmor Dusk.vsz")
    list(GET pair 0 name)
    list(GET pair 1 skin)
    execute_process(COMMAND "${RENDER}" "${ART}/builtin" "${skin}" "${OUT}/${name}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "skin_render failed for ${name}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${DOCS}/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
        list(APPEND failed ${name})
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "docs/ pictures out of date: ${failed}; fresh ones are in ${OUT} "
                        "(copy them to docs/ after an intended change)")
endif()
