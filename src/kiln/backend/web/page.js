// The page's side of the SDL backend in a browser (a --pre-js file): what the page sees that
// SDL does not deliver, kept here until the run loop's next turn takes it (page_host.cpp), and
// the editor that stands over a focused text box. Nothing here calls into the program: the
// program asks, once a turn, from its own loop.
//
//   the browser's back   the entries landed on (popstate), each by its depth; the entries
//                        added and the page's own traversals as page_history.h keeps them
//   the screen turned    screen.orientation (or window.orientation, or the viewport's shape)
//   the motion sensor    devicemotion's accelerationIncludingGravity, the latest reading only
//   the text box         a <textarea> over the box, so that a phone shows its own keyboard
Module['kilnPage'] = (function () {
  'use strict';
  var page = {
    landings: [],
    orientationSeen: true,
    motion: null,
    editor: null,
    editorValue: null,
  };
  var ORIENTATION_TYPES = ['portrait-primary', 'portrait-secondary', 'landscape-primary',
                           'landscape-secondary'];

  // What the browser says of the screen's turn, for pageOrientation(): [type, has angle, angle,
  // width, height]. The type is "" where screen.orientation is missing or says something else.
  page.orientation = function () {
    var so = window.screen && window.screen.orientation;
    var type = so && ORIENTATION_TYPES.indexOf(so.type) >= 0 ? so.type : '';
    var hasAngle = typeof window.orientation === 'number';
    return [type, hasAngle ? 1 : 0, hasAngle ? window.orientation : 0,
            window.innerWidth, window.innerHeight];
  };

  page.hasWebGl = function () {
    try {
      var canvas = document.createElement('canvas');
      return !!(canvas.getContext('webgl') || canvas.getContext('experimental-webgl'));
    } catch (e) {
      return false;
    }
  };

  // True once after the screen may have turned.
  page.takeTurned = function () {
    var seen = !page.orientationSeen;
    page.orientationSeen = true;
    return seen;
  };

  // The history: each entry of the app's holds its depth, how many backs lead from it down to
  // the page's own entry (0). An entry that holds none is not the app's: -1; so is one whose
  // depth would not pass to the program whole (the program holds depths to far fewer).
  var DEPTH = 'kilnDepth';
  var MOST_DEPTH = 1 << 20;
  var MOST_LANDINGS = 64;

  function depthOf(state) {
    var d = state && state[DEPTH];
    return typeof d === 'number' && Number.isInteger(d) && d >= 0 && d <= MOST_DEPTH ? d : -1;
  }

  function entry(depth) {
    var state = {};
    state[DEPTH] = depth;
    return state;
  }

  page.entryDepth = function () {
    return depthOf(history.state);
  };

  // The depth of the oldest entry landed on and not yet taken, or -2 when there is none.
  page.takeLanding = function () {
    return page.landings.length ? page.landings.shift() : -2;
  };

  page.markEntry = function (depth) {
    history.replaceState(entry(depth), '');
  };

  page.pushEntries = function (from, count) {
    for (var i = 1; i <= count; i++) history.pushState(entry(from + i), '');
  };

  page.go = function (steps) {
    history.go(steps);
  };

  page.takeMotion = function () {
    var m = page.motion;
    page.motion = null;
    return m;
  };

  // Where the browser went is taken on the loop's next turn, which tells the page's own
  // traversals from the person's backs and forwards. The latest landings tell where it stands.
  function watchHistory() {
    window.addEventListener('popstate', function (event) {
      page.landings.push(depthOf(event.state));
      if (page.landings.length > MOST_LANDINGS) page.landings.shift();
    });
  }

  function watchTurns() {
    var turned = function () { page.orientationSeen = false; };
    window.addEventListener('orientationchange', turned);
    window.addEventListener('resize', turned);
    if (window.screen && window.screen.orientation && window.screen.orientation.addEventListener) {
      window.screen.orientation.addEventListener('change', turned);
    }
  }

  function watchMotion() {
    window.addEventListener('devicemotion', function (event) {
      var a = event.accelerationIncludingGravity;
      if (!a) return;
      var axis = function (v) { return typeof v === 'number' ? v : NaN; };
      page.motion = [axis(a.x), axis(a.y), axis(a.z)];
    });
  }

  function makeEditor() {
    var editor = document.createElement('textarea');
    editor.id = 'kiln-text-box';
    editor.setAttribute('autocomplete', 'off');
    editor.setAttribute('autocapitalize', 'sentences');
    editor.setAttribute('spellcheck', 'false');
    var s = editor.style;
    s.position = 'fixed';
    s.display = 'none';
    s.boxSizing = 'border-box';
    s.margin = '0';
    s.resize = 'none';
    s.outline = 'none';
    s.overflow = 'hidden';
    s.background = '#fff';
    s.color = '#000';
    s.borderStyle = 'solid';
    s.borderColor = '#787878';
    s.borderRadius = '0';
    s.fontFamily = '"DejaVu Sans", Verdana, sans-serif';
    s.lineHeight = '1.17';
    s.transformOrigin = '50% 50%';
    s.touchAction = 'manipulation';
    s.zIndex = '2';
    editor.addEventListener('input', function () { page.editorValue = editor.value; });
    // Keys typed here are the editor's: SDL listens on the window, and would take them as the
    // app's keys (and stop the editor getting them). Escape alone goes on: it is the back key.
    var own = function (event) {
      if (event.key !== 'Escape') event.stopPropagation();
    };
    ['keydown', 'keyup', 'keypress'].forEach(function (kind) {
      editor.addEventListener(kind, own);
    });
    document.body.appendChild(editor);
    return editor;
  }

  page.start = function () {
    watchHistory();
    watchTurns();
    watchMotion();
    page.editor = makeEditor();
  };

  // The editor over the box: centre, size before turning and turn in CSS pixels and degrees, and
  // the type size and border and padding, each in CSS pixels.
  page.placeEditor = function (x, y, w, h, degrees, typeSize, border, padding) {
    var e = page.editor;
    if (!e) return;
    var rect = Module['canvas'].getBoundingClientRect();
    var s = e.style;
    s.left = (rect.left + x - w / 2) + 'px';
    s.top = (rect.top + y - h / 2) + 'px';
    s.width = w + 'px';
    s.height = h + 'px';
    s.transform = degrees ? 'rotate(' + degrees + 'deg)' : '';
    s.fontSize = typeSize + 'px';
    s.borderWidth = border + 'px';
    s.padding = padding + 'px';
  };

  page.showEditor = function (text, placeholder) {
    var e = page.editor;
    if (!e) return;
    e.value = text;
    e.placeholder = placeholder;
    page.editorValue = null;
    e.style.display = 'block';
    e.focus();
    e.setSelectionRange(e.value.length, e.value.length);
  };

  page.setEditorText = function (text) {
    var e = page.editor;
    if (!e || e.value === text) return;
    e.value = text;
    e.setSelectionRange(text.length, text.length);
  };

  page.hideEditor = function () {
    var e = page.editor;
    if (!e) return;
    page.editorValue = null;
    e.style.display = 'none';
    e.blur();
  };

  // The bytes of the editor's text not yet taken, or -1 when it has not changed.
  page.editorValueLength = function () {
    return page.editorValue === null ? -1 : lengthBytesUTF8(page.editorValue);
  };

  page.takeEditorValue = function () {
    var v = page.editorValue;
    page.editorValue = null;
    return v;
  };

  return page;
})();
