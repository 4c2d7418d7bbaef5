# Mends files of the toolkit (JUCE 7.0.5, Debian's juce-modules-source) for this build only. The
# toolkit's file is copied under the build folder with named patches from toolkit/patches applied
# in the order given, and only the targets that need the mended version compile or include that
# copy; the installed toolkit is never touched. A patch that no longer applies (the toolkit, or a
# patch before it, changed under it) stops the configuration: the mend must then be looked at
# again, never silently dropped.
#
#   orniva_mend_toolkit_file(<var> <file under the modules folder> <patch file>...)
#
# sets <var> to the mended copy, which lies at the same relative place under
# ORNIVA_MENDED_TOOLKIT_DIR (so that <juce_module/...> includes find it first when that folder is
# put before the toolkit's on a target's include path).

set(ORNIVA_MENDED_TOOLKIT_DIR "${CMAKE_BINARY_DIR}/toolkit")
find_program(ORNIVA_PATCH_PROGRAM patch REQUIRED)

function(orniva_mend_toolkit_file out_var relative_path)
    set(patch_files ${ARGN})
    set(original "${JUCE_MODULES_DIR}/${relative_path}")
    set(mended "${ORNIVA_MENDED_TOOLKIT_DIR}/${relative_path}")
    set(scratch "${CMAKE_BINARY_DIR}/toolkit-mending/${relative_path}")
    if(NOT patch_files)
        message(FATAL_ERROR "Toolkit mend of ${relative_path}: no patch given")
    endif()
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "Toolkit mend of ${relative_path}: ${original} does not exist")
    endif()

    # Patched in a scratch copy, then put in place only when it differs, so that configuring again
    # rebuilds nothing.
    get_filename_component(scratch_dir "${scratch}" DIRECTORY)
    file(MAKE_DIRECTORY "${scratch_dir}")
    file(COPY_FILE "${original}" "${scratch}")
    foreach(patch_file IN LISTS patch_files)
        get_filename_component(patch_name "${patch_file}" NAME)
        execute_process(
            COMMAND "${ORNIVA_PATCH_PROGRAM}" --batch --forward --fuzz=0 --silent
                    --no-backup-if-mismatch --reject-file=- "${scratch}" "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "Toolkit patch ${patch_name} no longer applies to ${original}"
                                " (with the patches before it in the list applied):\n${output}")
        endif()
    endforeach()
    get_filename_component(mended_dir "${mended}" DIRECTORY)
    file(MAKE_DIRECTORY "${mended_dir}")
    file(COPY_FILE "${scratch}" "${mended}" ONLY_IF_DIFFERENT)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" ${patch_files})
    set(${out_var} "${mended}" PARENT_SCOPE)
endfunction()
