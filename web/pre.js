// The page's side of the game (emcc --pre-js, so it runs before the game's own JS): keeps the
// status the game publishes, holds the screen awake during a mission, saves progress when the
// page goes away, resumes sound and asks for fullscreen landscape on a tap, and finds buttons and
// controls on the screen for tests.
(function () {
  'use strict';
  var sp = (Module.strikepoint = Module.strikepoint || {});
  var missionOn = false;
  var pixelRatioLimit = null;  // the game's own choice until the page sets one

  // Calls an exported function of the game once its runtime is up (emscripten's
  // runtimeInitialized and ABORT); a failure is logged, not thrown at the page's event handlers.
  function callGame(what, call) {
    if (!runtimeInitialized || ABORT) return undefined;
    try {
      return call();
    } catch (e) {
      console.error('strikepoint: ' + what + ' failed: ' + e);
      return undefined;
    }
  }
  // What the game published last (see the status fields in the game's web status).
  sp.status = null;
  sp.publish = function (json) {
    // A limit set before the game ran reaches it with its first frame.
    if (sp.status === null && pixelRatioLimit !== null) sp.setPixelRatioLimit(pixelRatioLimit);
    try {
      sp.status = JSON.parse(json);
    } catch (e) {
      console.error('strikepoint: the game published a status that is not JSON: ' + e.message);
    }
  };

  // The last save sync, for logs and tests.
  sp.saves = {count: 0, ok: null, message: ''};
  sp.saveSynced = function (ok, message) {
    sp.saves = {count: sp.saves.count + 1, ok: !!ok, message: String(message || '')};
    if (!ok) console.warn('strikepoint: progress not saved: ' + message);
  };

  // The screen stays on while a mission runs. The browser drops the lock whenever the page is
  // hidden, so it is asked for again when the page shows.
  var wakeLock = null;
  var wakeLockAsked = false;
  function keepScreenAwake() {
    if (!('wakeLock' in navigator)) return;
    if (missionOn && !wakeLock && !wakeLockAsked && document.visibilityState === 'visible') {
      wakeLockAsked = true;
      navigator.wakeLock.request('screen').then(function (lock) {
        wakeLockAsked = false;
        wakeLock = lock;
        lock.addEventListener('release', function () {
          if (wakeLock === lock) wakeLock = null;
        });
        if (!missionOn) keepScreenAwake();  // the mission ended while the lock was on its way
      }, function (e) {
        wakeLockAsked = false;
        console.info('strikepoint: the screen may dim: no wake lock (' + e.message + ')');
      });
    } else if (!missionOn && wakeLock) {
      var lock = wakeLock;
      wakeLock = null;
      lock.release();
    }
  }
  sp.missionRunning = function (running) {
    missionOn = !!running;
    keepScreenAwake();
  };
  sp.screenKeptAwake = function () {
    return wakeLock !== null;
  };

  // The centre of a shown button or touch control, in CSS pixels of the page, or null. The
  // game's functions write the point into two floats.
  var pointBuffer = 0;
  function pointOf(exported, name) {
    return callGame(exported + '("' + name + '")', function () {
      if (!pointBuffer) pointBuffer = Module._malloc(8);
      if (!Module.ccall(exported, 'number', ['string', 'number'], [String(name), pointBuffer]))
        return null;
      return {x: HEAPF32[pointBuffer >> 2], y: HEAPF32[(pointBuffer >> 2) + 1]};
    }) || null;
  }
  // `label` as drawn ("PLAY", "COLLECT"; "#3" for the button of number 3).
  sp.buttonPoint = function (label) {
    return pointOf('strikepoint_button_point', label);
  };
  // "FIRE", "ZOOM", "JUMP" or "joystick" (a point inside its zone).
  sp.controlPoint = function (name) {
    return pointOf('strikepoint_control_point', name);
  };

  // The game renders at min(devicePixelRatio, 2, this limit): 1 saves a phone's GPU.
  sp.setPixelRatioLimit = function (limit) {
    if (typeof limit !== 'number' || !(limit > 0) || !isFinite(limit))
      throw new RangeError('the pixel ratio limit must be a positive number, not ' + limit);
    pixelRatioLimit = limit;
    callGame('setting the pixel ratio limit', function () {
      Module._strikepoint_set_pixel_ratio_limit(limit);
    });
  };
  sp.pixelRatioLimit = function () {
    return pixelRatioLimit === null ? 2 : pixelRatioLimit;
  };

  // The notch and rounded corners: the CSS env(safe-area-inset-*) values, read off a hidden
  // element padded by them.
  var insetProbe = null;
  sp.safeArea = function () {
    if (!insetProbe) {
      insetProbe = document.createElement('div');
      insetProbe.style.cssText =
        'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
        'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
        'env(safe-area-inset-bottom) env(safe-area-inset-left)';
      document.body.appendChild(insetProbe);
    }
    var style = getComputedStyle(insetProbe);
    return {
      top: parseFloat(style.paddingTop) || 0,
      right: parseFloat(style.paddingRight) || 0,
      bottom: parseFloat(style.paddingBottom) || 0,
      left: parseFloat(style.paddingLeft) || 0,
    };
  };

  // Progress is written and synced whenever the page may not come back: hidden pages get killed
  // on phones without another event.
  function saveProgress(why) {
    callGame('saving progress (' + why + ')', function () {
      Module._strikepoint_flush();
    });
  }
  window.addEventListener('pagehide', function () {
    saveProgress('page closed');
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') saveProgress('page hidden');
    keepScreenAwake();
  });

  // Browsers start sound only from a gesture, and touchstart does not count as one.
  function resumeSound() {
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state === 'suspended') {
      context.resume().catch(function (e) {
        console.info('strikepoint: sound stays off: ' + e.message);
      });
    }
  }

  // The first tap asks for fullscreen and a landscape lock; a browser may refuse either.
  var fullscreenAsked = false;
  function lockLandscape() {
    if (!screen.orientation || !screen.orientation.lock) return;
    screen.orientation.lock('landscape').catch(function (e) {
      console.info('strikepoint: orientation not locked: ' + e.message);
    });
  }
  function goFullscreen() {
    if (fullscreenAsked) return;
    fullscreenAsked = true;
    var page = document.documentElement;
    if (document.fullscreenElement || !page.requestFullscreen) return lockLandscape();
    page.requestFullscreen({navigationUI: 'hide'}).then(lockLandscape, function (e) {
      console.info('strikepoint: no fullscreen: ' + e.message);
    });
  }

  document.addEventListener('touchend', function () {
    resumeSound();
    goFullscreen();
  }, {capture: true, passive: true});
  document.addEventListener('click', resumeSound, {capture: true, passive: true});

  // No long-press menu, double-tap zoom or pinch (Safari's gesture events) over the game.
  document.addEventListener('contextmenu', function (e) {
    e.preventDefault();
  });
  document.addEventListener('dblclick', function (e) {
    e.preventDefault();
  });
  ['gesturestart', 'gesturechange', 'gestureend'].forEach(function (type) {
    document.addEventListener(type, function (e) {
      e.preventDefault();
    });
  });
})();
