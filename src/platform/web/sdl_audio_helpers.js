// SDL's audio code calls these runtime helpers, which this toolchain leaves out unless asked
// for; asking on the link line would take a literal '$' through two shells.
mergeInto(LibraryManager.library, {
  strikepoint_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  strikepoint_sdl_audio_helpers: function () {},
});
