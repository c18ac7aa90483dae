# Builds the web application into DIST_DIR (run with cmake -P from the build):
#   -DUI_DIR=<repo>/ui -DDIST_DIR=<dist> -DNPM=<npm> -DSTAMP=<stamp file>
#   [-DUPDATE_SITE=<the update site's settings for this build, JSON>]
if(NOT EXISTS "${UI_DIR}/node_modules")
  message(FATAL_ERROR "ui/node_modules is missing: run npm ci in ui/")
endif()
if(NOT NPM)
  message(FATAL_ERROR "npm was not found; install Node.js and npm, then run npm ci in ui/")
endif()
if(UPDATE_SITE)
  set(ENV{NOOKLING_UPDATE_SITE} "${UPDATE_SITE}")
endif()
execute_process(
  COMMAND "${NPM}" run build -- --outDir "${DIST_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${UI_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building the web app failed (npm run build in ui/ exited with ${result})")
endif()
file(TOUCH "${STAMP}")
