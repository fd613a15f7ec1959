// Saved progress in the page's IndexedDB. Before the game's main runs, the save folder is
// mounted on IndexedDB and filled from it, and the page's progress lock is asked for: only
// one tab of the game writes the progress. The game syncs after every change it makes.
Module.strikepointSave = {
  folder: '/save',
  lockState: 2,  // 0 held, 1 in use by another tab, 2 no locks in this browser
  syncing: false,
  again: false,
  // Copies the folder to IndexedDB; a sync asked for while one runs follows it.
  sync() {
    if (this.syncing) {
      this.again = true;
      return;
    }
    this.syncing = true;
    FS.syncfs(false, (err) => {
      this.syncing = false;
      if (err) console.error('strikepoint: progress could not be stored in IndexedDB:', err);
      const page = Module.strikepoint;
      if (page && page.saveSynced) page.saveSynced(!err, err ? String(err) : '');
      if (this.again) {
        this.again = false;
        this.sync();
      }
    });
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  const save = Module.strikepointSave;
  FS.mkdir(save.folder);
  FS.mount(IDBFS, {}, save.folder);
  addRunDependency('strikepoint-save');
  const loaded = new Promise((resolve) => {
    FS.syncfs(true, (err) => {
      if (err) console.error('strikepoint: saved progress could not be read from IndexedDB:', err);
      resolve();
    });
  });
  const locked = new Promise((resolve) => {
    if (!navigator.locks) {
      resolve();
      return;
    }
    navigator.locks.request('strikepoint-progress', { ifAvailable: true }, (lock) => {
      save.lockState = lock ? 0 : 1;
      resolve();
      // Held until the tab goes away.
      return lock ? new Promise(() => {}) : undefined;
    });
  });
  Promise.all([loaded, locked]).then(() => removeRunDependency('strikepoint-save'));
});
