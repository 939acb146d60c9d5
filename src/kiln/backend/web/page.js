// The page's side of the SDL backend in a browser (a --pre-js file): what the page sees that
// SDL does not deliver, kept here until the run loop's next turn takes it (page_host.cpp), and
// the editor that stands over a focused text box. Nothing here calls into the program: the
// program asks, once a turn, from its own loop.
//
//   the browser's back   one history entry above the page's own, taken again after each back
//                        the app acts on: a back the app has nowhere to go with leaves the page
//   the screen turned    screen.orientation (or window.orientation, or the viewport's shape)
//   the motion sensor    devicemotion's accelerationIncludingGravity, the latest reading only
//   the text box         a <textarea> over the box, so that a phone shows its own keyboard
Module['kilnPage'] = (function () {
  'use strict';
  var page = {
    backs: 0,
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

  page.takeBacks = function () {
    var n = page.backs;
    page.backs = 0;
    return n;
  };

  // The app acted on a back: the entry it took is put back, so that the next back comes to the
  // app too. Where it had nowhere to go, the page goes back itself.
  page.answerBack = function (handled) {
    if (handled) {
      history.pushState({kiln: 'app'}, '');
    } else {
      history.back();
    }
  };

  page.takeMotion = function () {
    var m = page.motion;
    page.motion = null;
    return m;
  };

  function watchHistory() {
    // The page's own entry, then one for the app: a back lands on the page's entry and is the
    // app's back key. A forward (to the app's entry again) is nobody's key.
    history.replaceState({kiln: 'page'}, '');
    history.pushState({kiln: 'app'}, '');
    window.addEventListener('popstate', function (event) {
      if (event.state && event.state.kiln === 'app') return;
      page.backs++;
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
