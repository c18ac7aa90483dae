# The relay transport's build-time parts, included by src/main/CMakeLists.txt: the built-in
# TLS root authorities, generated from Debian's copy of Mozilla's list.
set(NOOKLING_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM bundle of the public root authorities compiled into the program")
if(NOT EXISTS "${NOOKLING_CA_BUNDLE}")
  message(FATAL_ERROR "The root authority bundle ${NOOKLING_CA_BUNDLE} is missing: install the Debian package ca-certificates (or set NOOKLING_CA_BUNDLE).")
endif()
set(NOOKLING_TLS_ROOTS_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/tls_roots.cpp")
add_custom_command(
  OUTPUT "${NOOKLING_TLS_ROOTS_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -DBUNDLE=${NOOKLING_CA_BUNDLE} -DOUTPUT=${NOOKLING_TLS_ROOTS_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/generate_tls_roots.cmake
  DEPENDS "${NOOKLING_CA_BUNDLE}" ${PROJECT_SOURCE_DIR}/cmake/generate_tls_roots.cmake
  COMMENT "Generating the built-in TLS root authorities"
  VERBATIM)
target_sources(nookling_main PRIVATE "${NOOKLING_TLS_ROOTS_SOURCE}")
