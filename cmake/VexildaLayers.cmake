# vexilda_layer_includes(TARGET SCOPE PATH...): the target's headers are included by their folder
# ("platform/Forms.h"), through an include root of the target's own that holds a link to each
# PATH (a folder or a header) of the source tree and nothing else. A target sees the layers of
# the targets it links, and no other.
# vexilda_generated_header(TARGET SCOPE TEMPLATE PATH): configures TEMPLATE into the target's own
# root of generated headers, to be included as PATH.
function(vexilda_layer_includes target scope)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    foreach(path ${ARGN})
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT IS_SYMLINK ${root}/${path})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

function(vexilda_generated_header target scope template path)
    set(root ${CMAKE_BINARY_DIR}/generated/${target})
    configure_file(${template} ${root}/${path} @ONLY)
    target_include_directories(${target} ${scope} ${root})
endfunction()
