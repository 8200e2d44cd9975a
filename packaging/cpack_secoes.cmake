# Run by CPack after it strips the program: the .comment and .note sections go too, as dh_strip
# takes them out of a Debian package's binaries.
file(GLOB_RECURSE _programas "${CPACK_TEMPORARY_DIRECTORY}/*/bin/quinzola")
foreach(_programa ${_programas})
    execute_process(
        COMMAND ${CPACK_QUINZOLA_OBJCOPY} --remove-section=.comment --remove-section=.note
                ${_programa}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
