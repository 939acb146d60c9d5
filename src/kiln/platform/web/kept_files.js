// The kept files of the browser build (a --pre-js): the settings file in the documents folder,
// the debug log and the analytics journal in the state folder live on IndexedDB's file system
// (IDBFS) mounted at /persist, so that a reload keeps them. The folders are fixed here, where
// the desktop reads XDG_DATA_HOME and XDG_STATE_HOME:
//   documents  /persist/data/vexmap      state  /persist/state/vexmap
// Before main the mount is loaded from IndexedDB (main waits on a run dependency); afterwards
// each rename into it (a settings write) and each write to it (a log line) is told to the
// program (storage_glue.cpp), which copies the files back. A failed load starts with nothing
// kept, and says so on the console.
(function () {
  var root = '/persist';

  function under(path) {
    return typeof path === 'string' && (path === root || path.indexOf(root + '/') === 0);
  }

  // Told once the code that made the change has returned: 2 for a rename, 1 for a write.
  var pending = 0;
  var waiting = false;
  function changed(how) {
    if (how > pending) pending = how;
    if (waiting) return;
    waiting = true;
    setTimeout(function () {
      var told = pending;
      pending = 0;
      waiting = false;
      var tell = Module['_kiln_web_files_changed'];
      if (tell) tell(told);
    }, 0);
  }

  function watch() {
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(this, arguments);
      if (under(to)) changed(2);
      return result;
    };
    var write = FS.write;
    FS.write = function (stream) {
      var result = write.apply(this, arguments);
      if (stream && under(stream.path)) changed(1);
      return result;
    };
    // What waits is copied before the page goes away or out of sight.
    function leaving() {
      var flush = Module['_kiln_web_files_leaving'];
      if (flush) flush();
    }
    if (typeof document === 'undefined') return;
    addEventListener('pagehide', leaving);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') leaving();
    });
  }

  function mount() {
    if (typeof ENV !== 'undefined') {
      ENV['XDG_DATA_HOME'] = root + '/data';
      ENV['XDG_STATE_HOME'] = root + '/state';
    }
    if (typeof IDBFS === 'undefined') {
      console.error('files: no IndexedDB file system in this build: nothing is kept');
      return;
    }
    FS.mkdir(root);
    FS.mount(IDBFS, {}, root);
    addRunDependency('kiln-kept-files');
    FS.syncfs(true, function (err) {
      if (err) {
        console.error('files: the browser\'s storage could not be read; nothing kept is ' +
                      'loaded: ' + (err.message || err.name || err));
      }
      watch();
      removeRunDependency('kiln-kept-files');
    });
  }

  if (!Module['preRun']) Module['preRun'] = [];
  else if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(mount);
})();
