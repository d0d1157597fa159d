# velmor_ship_stripped(target): the shipped file loses its debug sections after the link; they
# go to symbols/<file>.debug in the build tree (never into the program folder), which the file
# names in its .gnu_debuglink, so a crash address can still be read:
#   i686-w64-mingw32-addr2line -f -C -e build/win/symbols/Velmor.exe.debug 0x4015a0
set(VELMOR_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
function(velmor_ship_stripped target)
    set(symbols ${VELMOR_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMOR_SYMBOLS_DIR}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols}
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${symbols}
            $<TARGET_FILE:${target}>
        COMMENT "Stripping $<TARGET_FILE_NAME:${target}> (symbols in symbols/)")
endfunction()
