# The third-party libraries, as one set of targets for both builds: the desktop finds Debian's
# packages through pkg-config; the browser build links what tools/web/setup built with
# emscripten from the same sources, by full path (a bare -lSDL2_mixer would be emscripten's
# downloading port).
#   strikepoint::sdl2  strikepoint::sdl2_mixer  strikepoint::bullet  strikepoint::imgui
#   strikepoint::stb   strikepoint::gl
# Their headers are included as system headers: they are not ours to keep warning-free.

# A target `strikepoint::NAME` with the given include folders and libraries.
function(strikepoint_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDES;LIBRARIES;OPTIONS")
  add_library(strikepoint_lib_${name} INTERFACE)
  target_include_directories(strikepoint_lib_${name} SYSTEM INTERFACE ${arg_INCLUDES})
  target_link_libraries(strikepoint_lib_${name} INTERFACE ${arg_LIBRARIES})
  target_compile_options(strikepoint_lib_${name} INTERFACE ${arg_OPTIONS})
  add_library(strikepoint::${name} ALIAS strikepoint_lib_${name})
endfunction()

if(EMSCRIPTEN)
  set(sdl2 "${STRIKEPOINT_WEB_SDL2_PREFIX}")
  set(mixer "${STRIKEPOINT_WEB_SDL2_MIXER_PREFIX}")
  set(bullet "${STRIKEPOINT_WEB_BULLET_PREFIX}")
  set(imgui "${STRIKEPOINT_WEB_IMGUI_PREFIX}")
  strikepoint_library(sdl2 INCLUDES "${sdl2}/include/SDL2" LIBRARIES "${sdl2}/lib/libSDL2.a")
  strikepoint_library(sdl2_mixer INCLUDES "${mixer}/include/SDL2"
                      LIBRARIES "${mixer}/lib/libSDL2_mixer.a" strikepoint::sdl2)
  strikepoint_library(bullet INCLUDES "${bullet}/include/bullet"
                      LIBRARIES "${bullet}/lib/libBulletDynamics.a"
                                "${bullet}/lib/libBulletCollision.a" "${bullet}/lib/libLinearMath.a")
  strikepoint_library(imgui INCLUDES "${imgui}/include/imgui" LIBRARIES "${imgui}/lib/libimgui.a")
  # stb is header-only; Debian keeps its headers in a folder of their own. The game compiles
  # the implementation itself (render/stb_implementation.cpp) as there is no wasm libstb.
  strikepoint_library(stb INCLUDES /usr/include/stb)
  # WebGL 2 is OpenGL ES 3.0; emscripten brings the headers.
  strikepoint_library(gl LIBRARIES -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  target_compile_definitions(strikepoint_lib_gl INTERFACE STRIKEPOINT_GLES)
else()
  find_package(PkgConfig REQUIRED)
  # pkg-config's own imported targets would add the include folders as ordinary ones.
  function(strikepoint_pkg_config_library name package)
    pkg_check_modules(PC_${name} REQUIRED ${package})
    strikepoint_library(${name} INCLUDES ${PC_${name}_INCLUDE_DIRS}
                        LIBRARIES ${PC_${name}_LINK_LIBRARIES} OPTIONS ${PC_${name}_CFLAGS_OTHER})
  endfunction()
  strikepoint_pkg_config_library(sdl2 sdl2)
  strikepoint_pkg_config_library(sdl2_mixer SDL2_mixer)
  strikepoint_pkg_config_library(bullet bullet)
  strikepoint_pkg_config_library(imgui imgui)
  strikepoint_pkg_config_library(stb stb)
  # The desktop draws with OpenGL 3.3 core through epoxy.
  strikepoint_pkg_config_library(gl epoxy)
endif()
