# The browser build of the game: strikepoint.html with its .js, .wasm and .data (the content,
# the synthesised sounds and the font, loaded with a progress bar before the game starts).
add_executable(strikepoint web_main.cpp window_loop.cpp)
set_target_properties(strikepoint PROPERTIES SUFFIX ".html")
target_link_libraries(strikepoint PRIVATE strikepoint_app strikepoint_sdl_audio strikepoint_sdl_input
                                          strikepoint_web)
add_dependencies(strikepoint generated_sounds)

set(web_dir "${CMAKE_SOURCE_DIR}/web")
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
set_property(TARGET strikepoint APPEND PROPERTY LINK_DEPENDS
  "${platform_web_dir}/save_storage.js" "${platform_web_dir}/sdl_audio_helpers.js")
# The Recast module the navigation imports before main, beside the page (recast/).
strikepoint_copy_recast(strikepoint)
