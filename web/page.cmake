# The page around the browser build of the game. emcc takes web/shell.html and web/pre.js; after
# each link the manifest, the icons, index.html (the same page) and the service worker go beside
# strikepoint.html, the worker's cache named after this build's files. Any of these files
# changed links the game again, so the output folder always holds the page of its sources.
#   include(${CMAKE_SOURCE_DIR}/web/page.cmake)
#   strikepoint_add_page(strikepoint)   # after any POST_BUILD step that copies module files
set(STRIKEPOINT_PAGE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(strikepoint_add_page target)
  set(page "${STRIKEPOINT_PAGE_DIR}")
  set(icons)
  foreach(size 192 256 512)
    list(APPEND icons "${CMAKE_SOURCE_DIR}/assets/icons/strikepoint-${size}.png")
  endforeach()
  target_link_options(${target} PRIVATE
    "SHELL:--shell-file ${page}/shell.html" "SHELL:--pre-js ${page}/pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${page}/shell.html" "${page}/pre.js" "${page}/manifest.webmanifest"
    "${page}/service_worker.js" "${page}/stamp_service_worker.cmake" ${icons})
  set(out "$<TARGET_FILE_DIR:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy "${page}/manifest.webmanifest" "${out}/manifest.webmanifest"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}/icons"
    COMMAND "${CMAKE_COMMAND}" -E copy ${icons} "${out}/icons/"
    COMMAND "${CMAKE_COMMAND}" -E copy "${out}/strikepoint.html" "${out}/index.html"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${page}/service_worker.js" "-DOUTPUT_DIR=${out}"
            -P "${page}/stamp_service_worker.cmake"
    VERBATIM)
endfunction()
