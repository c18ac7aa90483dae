# The protocol's shared tables (config/shared/*.json) as C++ headers under build/generated:
# targets that use them link nookling_shared_tables and include "protocol/<table>.h".
# Generated at build time, so that editing a table rebuilds its users, and a bad table stops the
# build with its file and the member at fault named.
set(NOOKLING_SHARED_TABLES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/generate_tables.cmake")
set(shared_dir "${CMAKE_CURRENT_LIST_DIR}/..")
set(shared_tables_dir "${CMAKE_BINARY_DIR}/generated/shared-tables")
set(shared_table_headers
    "${shared_tables_dir}/protocol/profile_words.h" "${shared_tables_dir}/protocol/drawing_table.h"
    "${shared_tables_dir}/protocol/text_limits.h" "${shared_tables_dir}/protocol/protocol_words.h"
    "${shared_tables_dir}/protocol/pet_table.h")
add_custom_command(
  OUTPUT ${shared_table_headers}
  COMMAND "${CMAKE_COMMAND}" "-DPROFILE_WORDS=${shared_dir}/profile-words.json" "-DDRAWING=${shared_dir}/drawing.json"
          "-DTEXT_LIMITS=${shared_dir}/text-limits.json" "-DPROTOCOL_WORDS=${shared_dir}/protocol-words.json"
          "-DPET=${shared_dir}/pet.json" "-DOUTPUT_DIR=${shared_tables_dir}"
          -P "${NOOKLING_SHARED_TABLES_SCRIPT}"
  DEPENDS "${shared_dir}/profile-words.json" "${shared_dir}/drawing.json" "${shared_dir}/text-limits.json"
          "${shared_dir}/protocol-words.json" "${shared_dir}/pet.json"
          "${NOOKLING_SHARED_TABLES_SCRIPT}"
  COMMENT "Generating the protocol's shared tables from config/shared"
  VERBATIM)
add_custom_target(nookling_shared_tables_headers DEPENDS ${shared_table_headers})
add_library(nookling_shared_tables INTERFACE)
target_include_directories(nookling_shared_tables INTERFACE "${shared_tables_dir}")
add_dependencies(nookling_shared_tables nookling_shared_tables_headers)
