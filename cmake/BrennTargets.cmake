# Settings shared by every target of the project's own code.

function(brenn_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
    if(BRENN_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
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
