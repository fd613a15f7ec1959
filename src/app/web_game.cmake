# The browser build of the game: strikepoint.html with its .js, .wasm and .data (the content,
# the synthesised sounds and the font, loaded with a progress bar before the game starts), and
# beside it the page's manifest, icons and service worker (web/page.cmake).
add_executable(strikepoint web_main.cpp window_loop.cpp)
set_target_properties(strikepoint PROPERTIES SUFFIX ".html")
target_link_libraries(strikepoint PRIVATE strikepoint_app strikepoint_sdl_audio strikepoint_sdl_input
                                          strikepoint_web)
add_dependencies(strikepoint generated_sounds)

set(platform_web_dir "${CMAKE_SOURCE_DIR}/src/platform/web")
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(strikepoint PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sMINIFY_HTML=0
  -lidbfs.js
  "SHELL:--preload-file ${STRIKEPOINT_ASSET_DIR}/scenes@/assets/scenes"
  "SHELL:--preload-file ${STRIKEPOINT_ASSET_DIR}/templates@/assets/templates"
  "SHELL:--preload-file ${STRIKEPOINT_ASSET_DIR}/textures@/assets/textures"
  "SHELL:--preload-file ${STRIKEPOINT_GENERATED_SOUNDS_DIR}@/sounds"
  "SHELL:--preload-file ${font}@/fonts/DejaVuSans.ttf"
  "SHELL:--pre-js ${platform_web_dir}/save_storage.js"
  "SHELL:--js-library ${platform_web_dir}/sdl_audio_helpers.js"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=strikepoint_sdl_audio_helpers
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8
)
# The package is made at link time: a changed scene or texture links the page again.
file(GLOB_RECURSE packaged_content CONFIGURE_DEPENDS ${STRIKEPOINT_ASSET_DIR}/scenes/*
     ${STRIKEPOINT_ASSET_DIR}/templates/* ${STRIKEPOINT_ASSET_DIR}/textures/*)
set_property(TARGET strikepoint APPEND PROPERTY LINK_DEPENDS
  "${platform_web_dir}/save_storage.js" "${platform_web_dir}/sdl_audio_helpers.js"
  ${packaged_content})
# The Recast module the navigation imports before main, beside the page (recast/); then the
# page around it, whose offline copy lists those files too.
strikepoint_copy_recast(strikepoint)
include(${CMAKE_SOURCE_DIR}/web/page.cmake)
strikepoint_add_page(strikepoint)
# Compressed twins of the three big files, which web/serve.js sends to browsers that take gzip
# instead of compressing them at every request.
add_custom_command(TARGET strikepoint POST_BUILD
  COMMAND gzip -9 -k -f strikepoint.wasm strikepoint.data strikepoint.js
  WORKING_DIRECTORY "$<TARGET_FILE_DIR:strikepoint>"
  VERBATIM)

# The same game as the desktop's binary, headless under node: the wasm build's speed against
# the native one on the same missions (node build/web/src/app/strikepoint_node.js --headless
# --autopilot ...). Not part of the page.
add_executable(strikepoint_node main.cpp window_loop.cpp)
target_link_libraries(strikepoint_node PRIVATE strikepoint_app strikepoint_sdl_audio
                                               strikepoint_sdl_input)
target_link_options(strikepoint_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0
                    "SHELL:--pre-js ${STRIKEPOINT_RECAST_UNDER_NODE}")
add_dependencies(strikepoint_node generated_sounds)
