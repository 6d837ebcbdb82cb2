# Runs the demo (DEMO) in a fresh platform root (ROOT) whose configuration
# document is CONFIG; fails when the demo does, or when it touched the root
# it was given beyond its logs (a root named by $KORVA_PLAT_ROOT is the
# user's, never removed).
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/PublicDocuments/Velmaris/Korva")
configure_file("${CONFIG}" "${ROOT}/PublicDocuments/Velmaris/Korva/vmpxi_api_config.xml" COPYONLY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "KORVA_PLAT_ROOT=${ROOT}" "${DEMO}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the demo answered ${result}")
endif()
if(NOT EXISTS "${ROOT}/PublicDocuments/Velmaris/Korva/vmpxi_api_config.xml" OR output MATCHES "platform root")
  message(FATAL_ERROR "the demo made or removed a platform root of its own beside ${ROOT}")
endif()
