# A block library: the gateway, one model and the shared run-time, built as
# the S-function file Plovix.mexa64 in its own folder. The gateway is the top
# of every block: it calls the block methods, which call down into the model
# and the run-time. Only the gateway and getModelDefaults are exported.
function(plovix_add_block target model_library output_dir)
  add_library(${target} SHARED ${PROJECT_SOURCE_DIR}/gateway/gateway.cpp)
  target_link_libraries(${target} PRIVATE ${model_library} plovix_runtime plovix_host)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME Plovix PREFIX "" SUFFIX ".mexa64" NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${output_dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$<TARGET_FILE_DIR:plovix_host>")
  target_link_options(${target} PRIVATE
    -Wl,--no-undefined -Wl,-Bsymbolic
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/gateway/block_exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/gateway/block_exports.map)
endfunction()
