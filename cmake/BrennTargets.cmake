# Settings shared by every target of the project's own code.

function(brenn_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
    if(BRENN_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# A shared library whose programs see only what its headers mark for export.
function(brenn_hidden_visibility target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# An object library compiled into a shared library (and into its own tests): position
# independent, hidden like the library it goes into, and marked as building it.
function(brenn_internal_target target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    brenn_hidden_visibility(${target})
    target_compile_definitions(${target} PRIVATE VQARCHIVEKIT_BUILDING)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    brenn_defaults(${target})
endfunction()

# Compiles the extension lists of resources/ into a program, where VQFileControl and
# the monitors find them as ":/lists/<name>.json".
function(brenn_add_lists target)
    qt_add_resources(${target} "${target}_lists"
        PREFIX "/lists"
        BASE "${PROJECT_SOURCE_DIR}/resources/lists"
        FILES
            "${PROJECT_SOURCE_DIR}/resources/lists/SupportArchiveType.json"
            "${PROJECT_SOURCE_DIR}/resources/lists/MonitorArchiveType.json")
endfunction()
