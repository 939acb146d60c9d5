// The page's address as the program's command line. Only these parameters reach it, each
// checked; anything else in the address is left out (and said on the console):
//
//   ?script=NAME     a file of the site's folder, fetched into /scripts/NAME: --script
//   ?trace=console   --trace to a device whose lines reach console.log as "trace: LINE"
//   ?size=WxH        --size (each 16 to 8192)
//   ?start=NAME      --start (main, soundboard, social or about)
//   ?seed=N          --seed (0 to 4294967295)
//   ?set=KEY=VALUE   --set, repeatable; an address in VALUE must be on this machine
//
// Runs before the program (a --pre-js file): Module.arguments is read when the program loads,
// and the script is fetched under a run dependency, so main waits for it.
(function () {
  'use strict';
  var SCRIPT_FOLDER = '/scripts';
  var TRACE_DEVICE = 'trace';
  var START_SCENES = ['main', 'soundboard', 'social', 'about'];

  function refuse(name, value, why) {
    console.error('page_args: left out ?' + name + '=' + value + ': ' + why);
    return null;
  }

  function sideInRange(text) {
    var n = Number(text);
    return n >= 16 && n <= 8192;
  }

  // A file of the site's own folder: no folder, no way up and no scheme.
  function scriptName(value) {
    if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$/.test(value) || value.indexOf('..') >= 0) {
      return refuse('script', value, 'a script is a file name of the site (letters, digits, . _ -)');
    }
    return value;
  }

  // Tests point the app's services at servers of their own on this machine; a link from
  // elsewhere must not send the app (and what it sends, a token among it) anywhere else.
  var LOOPBACK = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?(\/[^\s]*)?$/;

  function setting(value) {
    var eq = value.indexOf('=');
    var key = value.slice(0, eq);
    var v = value.slice(eq + 1);
    if (eq <= 0 || !/^[A-Za-z][A-Za-z0-9_]{0,63}$/.test(key)) {
      return refuse('set', value, 'set takes KEY=VALUE, KEY a setting\'s name');
    }
    if (v.length > 2048 || /[\u0000-\u001f\u007f]/.test(v)) {
      return refuse('set', value, 'the value is too long or holds control characters');
    }
    if (/^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(v) && !LOOPBACK.test(v)) {
      return refuse('set', value, 'an address set from the page must be http(s) on 127.0.0.1');
    }
    return key + '=' + v;
  }

  // Each parameter: its option, or null (said why) when the value does not pass.
  var readers = {
    script: function (v) {
      var name = scriptName(v);
      return name && ['--script', SCRIPT_FOLDER + '/' + name];
    },
    trace: function (v) {
      return v === 'console' ? ['--trace', '/dev/' + TRACE_DEVICE]
                             : refuse('trace', v, 'trace takes console');
    },
    size: function (v) {
      var m = /^([0-9]{2,4})x([0-9]{2,4})$/.exec(v);
      return m && sideInRange(m[1]) && sideInRange(m[2]) ? ['--size', v]
          : refuse('size', v, 'size takes WxH, each from 16 to 8192');
    },
    start: function (v) {
      return START_SCENES.indexOf(v) >= 0 ? ['--start', v]
          : refuse('start', v, 'start takes ' + START_SCENES.join(', '));
    },
    seed: function (v) {
      return /^[0-9]{1,10}$/.test(v) && Number(v) <= 4294967295 ? ['--seed', v]
          : refuse('seed', v, 'seed takes a whole number from 0 to 4294967295');
    },
    set: function (v) {
      var option = setting(v);
      return option && ['--set', option];
    },
  };
  var repeatable = {set: true};

  var query = new URLSearchParams(window.location.search);
  var args = [];
  var seen = {};
  var script = null;
  var trace = false;
  query.forEach(function (value, name) {
    if (!Object.prototype.hasOwnProperty.call(readers, name)) {
      console.warn('page_args: left out ?' + name + ': not a parameter of this page');
      return;
    }
    if (seen[name] && !repeatable[name]) {
      refuse(name, value, 'given more than once');
      return;
    }
    seen[name] = true;
    var option = readers[name](value);
    if (!option) return;
    if (name === 'script') script = value;
    if (name === 'trace') trace = true;
    args = args.concat(option);
  });
  Module['arguments'] = (Module['arguments'] || []).concat(args);

  // The trace's lines, byte by byte from the program, to the console a line at a time.
  function makeTraceDevice() {
    var line = [];
    var decoder = new TextDecoder();
    FS.createDevice('/dev', TRACE_DEVICE, null, function (byte) {
      if (byte === null || byte === undefined) return;
      if (byte !== 10) {
        line.push(byte);
        return;
      }
      console.log('trace: ' + decoder.decode(new Uint8Array(line)));
      line = [];
    });
  }

  // The script from the site's folder. Should it not come, the program's own message says so
  // ("cannot read script ...") and the run ends with its status.
  function fetchScript(name) {
    var dependency = 'page-script';
    addRunDependency(dependency);
    fetch(encodeURIComponent(name), {cache: 'no-store'})
        .then(function (reply) {
          if (!reply.ok) throw new Error('the site answered ' + reply.status);
          return reply.arrayBuffer();
        })
        .then(function (bytes) {
          try { FS.mkdir(SCRIPT_FOLDER); } catch (e) { /* there already */ }
          FS.writeFile(SCRIPT_FOLDER + '/' + name, new Uint8Array(bytes));
        })
        .catch(function (e) { console.error('page_args: cannot fetch the script ' + name + ': ' + e.message); })
        .finally(function () { removeRunDependency(dependency); });
  }

  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    if (trace) makeTraceDevice();
    if (script) fetchScript(script);
  });
})();
