# Runs `npm ci` in NPM_DIR quietly: its output is shown only when it fails.
# With NPM_CACHE, offline from that npm cache folder.
#   cmake -DNPM=... -DNPM_DIR=... [-DNPM_CACHE=...] -P npm_ci.cmake
set(offline "")
if(NPM_CACHE)
  set(offline --offline --cache "${NPM_CACHE}")
endif()
execute_process(
  COMMAND "${NPM}" ci --no-audit --no-fund --no-update-notifier --no-progress --loglevel=error
          ${offline}
  WORKING_DIRECTORY "${NPM_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${result}):\n${output}")
endif()
