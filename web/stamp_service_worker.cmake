# Writes the service worker into the game's output folder with the list of files it keeps
# offline and its build stamp: a digest of those files, so a build that changes any of them gets a new cache and the old one is
# dropped. (Each link changes strikepoint.js: emcc names its data package anew.)
#   cmake -DSOURCE=web/service_worker.js -DOUTPUT_DIR=<output folder> -P web/stamp_service_worker.cmake
foreach(var SOURCE OUTPUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stamp_service_worker: -D${var}=... is missing")
  endif()
endforeach()

# The game's own files, then whatever the build put in icons/ and recast/ (the navigation module).
set(kept)
foreach(name index.html strikepoint.html strikepoint.js strikepoint.wasm strikepoint.data
             manifest.webmanifest)
  if(NOT EXISTS "${OUTPUT_DIR}/${name}")
    message(FATAL_ERROR "stamp_service_worker: no ${name} in ${OUTPUT_DIR}")
  endif()
  list(APPEND kept "${name}")
endforeach()
file(GLOB_RECURSE beside RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/icons/*" "${OUTPUT_DIR}/recast/*")
list(SORT beside)
list(APPEND kept ${beside})

set(digests)
set(STRIKEPOINT_OFFLINE_FILES)
foreach(name IN LISTS kept)
  file(SHA256 "${OUTPUT_DIR}/${name}" digest)
  string(APPEND digests "${digest}\n")
  string(APPEND STRIKEPOINT_OFFLINE_FILES "\n  '${name}',")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 16 STRIKEPOINT_BUILD_STAMP)
configure_file("${SOURCE}" "${OUTPUT_DIR}/service_worker.js" @ONLY)
