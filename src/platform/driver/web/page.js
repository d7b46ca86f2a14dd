// The web driver's page side (web_driver.cpp): the frame window's parts in the page (index.html
// holds them), and what the user does there, reported through the exported hw_page_* calls.
mergeInto(LibraryManager.library, {
  $HwPage: {
    width: 0,
    height: 0,
    openBox: 0,
    presentQueued: false,
    call: function(name) {
      var args = Array.prototype.slice.call(arguments, 1);
      Module['_hw_page_' + name].apply(null, args);
    },
    element: function(id) {
      return document.getElementById(id);
    },
    // The canvas's size in device pels: what the browser lays out where it says so, else the
    // CSS size times the ratio, rounded as layout rounds it.
    // DevTools' device emulation reports that box at the real screen's ratio, not the emulated
    // one: the box is taken where it is within a pel of the product.
    measure: function(entry) {
      var rect = HwPage.element('client-area').getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var size = [Math.round(rect.width * ratio), Math.round(rect.height * ratio)];
      var box = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box && Math.abs(box.inlineSize - rect.width * ratio) < 1 &&
          Math.abs(box.blockSize - rect.height * ratio) < 1) {
        size = [box.inlineSize, box.blockSize];
      }
      return size;
    },
    resized: function(size) {
      if (size[0] == HwPage.width && size[1] == HwPage.height) return;
      HwPage.width = size[0];
      HwPage.height = size[1];
      HwPage.call('resized', size[0], size[1]);
    },
    watchSize: function() {
      var canvas = HwPage.element('client-area');
      var size = HwPage.measure(null);
      HwPage.width = size[0];
      HwPage.height = size[1];
      var fallback = function() { HwPage.resized(HwPage.measure(null)); };
      if (typeof ResizeObserver == 'function') {
        var observer = new ResizeObserver(function(entries) {
          HwPage.resized(HwPage.measure(entries[entries.length - 1]));
        });
        try {
          observer.observe(canvas, {box: 'device-pixel-content-box'});
        } catch (e) {
          observer.observe(canvas);
        }
      } else {
        window.addEventListener('resize', fallback);
      }
      // A zoom changes the ratio, and with it the device size, where the CSS size may stay.
      var watchRatio = function() {
        var query = matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
        query.addEventListener('change', function() { fallback(); watchRatio(); }, {once: true});
      };
      if (typeof matchMedia == 'function') watchRatio();
    },
    hideMenu: function() {
      var menu = HwPage.element('sysmenu');
      if (menu.hidden) return;
      menu.hidden = true;
      HwPage.element('sysmenu-button').setAttribute('aria-expanded', 'false');
    },
    wantMenu: function() {
      if (!HwPage.element('sysmenu').hidden) {
        HwPage.hideMenu();
        return;
      }
      HwPage.call('menu_wanted');
    },
  },

  hw_page_present_soon__deps: ['$HwPage'],
  hw_page_present_soon: function() {
    if (HwPage.presentQueued) return;
    HwPage.presentQueued = true;
    // After the kernel's run that asked: microtasks come before the frame is painted.
    queueMicrotask(function() {
      HwPage.presentQueued = false;
      HwPage.call('present');
    });
  },

  hw_page_has_canvas: function() {
    var canvas = document.getElementById('client');
    return canvas && typeof canvas.getContext == 'function' ? 1 : 0;
  },

  // The page's query as the environment: ?presenter=webgl is HUEWHIRL_PRESENTER=webgl. Into
  // value (size bytes); 0 when the query does not name it.
  hw_page_query: function(name, value, size) {
    var found = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (found === null) return 0;
    stringToUTF8(found, value, size);
    return 1;
  },

  hw_page_open_frame__deps: ['$HwPage'],
  hw_page_open_frame: function(title) {
    document.title = UTF8ToString(title);
    var button = HwPage.element('sysmenu-button');
    HwPage.element('client-area').hidden = false;
    button.hidden = false;
    button.addEventListener('click', function(event) {
      event.stopPropagation();
      HwPage.wantMenu();
    });
    document.addEventListener('keydown', function(event) {
      if (event.key == 'F10' && !event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        HwPage.wantMenu();
      } else if (event.key == 'Escape') {
        HwPage.hideMenu();
      } else if ((event.key == 'ArrowDown' || event.key == 'ArrowUp') &&
                 !HwPage.element('sysmenu').hidden) {
        // Up and down walk the items that apply, round the ends, as menus do; Enter chooses.
        event.preventDefault();
        var items = Array.prototype.filter.call(
            HwPage.element('sysmenu').querySelectorAll('button'), function(b) { return !b.disabled; });
        if (!items.length) return;
        var at = items.indexOf(document.activeElement);
        var step = event.key == 'ArrowDown' ? 1 : items.length - 1;
        items[at < 0 ? 0 : (at + step) % items.length].focus();
      }
    });
    document.addEventListener('click', function(event) {
      if (!HwPage.element('sysmenu').contains(event.target)) HwPage.hideMenu();
    });
    document.addEventListener('fullscreenchange', function() {
      HwPage.call('fullscreen_changed', document.fullscreenElement ? 1 : 0);
    });
    document.addEventListener('visibilitychange', function() {
      HwPage.call('visibility_changed', document.hidden ? 0 : 1);
    });
    // OK, or Escape as dialogs take it: the box is answered.
    var box = HwPage.element('box');
    var answer = function(event) {
      event.preventDefault();
      var open = HwPage.openBox;
      HwPage.openBox = 0;
      box.close();
      if (open) HwPage.call('box_closed', open);
    };
    HwPage.element('box-ok').addEventListener('click', answer);
    box.addEventListener('cancel', answer);
    HwPage.watchSize();
    if (document.hidden) HwPage.call('visibility_changed', 0);
  },

  hw_page_close_frame__deps: ['$HwPage'],
  hw_page_close_frame: function() {
    HwPage.hideMenu();
    HwPage.element('client-area').hidden = true;
    HwPage.element('sysmenu-button').hidden = true;
  },

  hw_page_client_width__deps: ['$HwPage'],
  hw_page_client_width: function() { return HwPage.width; },
  hw_page_client_height__deps: ['$HwPage'],
  hw_page_client_height: function() { return HwPage.height; },

  hw_page_show_menu__deps: ['$HwPage'],
  hw_page_show_menu: function(entries) {
    var menu = HwPage.element('sysmenu');
    menu.textContent = '';
    var first = null;
    UTF8ToString(entries).split('\n').forEach(function(line) {
      if (!line) return;
      var parts = line.split('\t');
      if (parts[1] == 's') {
        menu.appendChild(document.createElement('hr'));
        return;
      }
      var item = document.createElement('button');
      item.setAttribute('role', 'menuitem');
      item.textContent = parts.slice(2).join('\t');
      item.disabled = parts[1] == '1';
      item.dataset.id = parts[0];
      item.addEventListener('click', function(event) {
        event.stopPropagation();
        HwPage.hideMenu();
        HwPage.call('menu_chosen', Number(parts[0]));
      });
      if (!item.disabled && !first) first = item;
      menu.appendChild(item);
    });
    menu.hidden = false;
    HwPage.element('sysmenu-button').setAttribute('aria-expanded', 'true');
    if (first) first.focus();
  },

  hw_page_fullscreen: function(on) {
    var done = function() {};
    if (on && !document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(done);
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(done);
    }
  },

  hw_page_open_box__deps: ['$HwPage'],
  hw_page_open_box: function(box, text, caption) {
    var dialog = HwPage.element('box');
    if (HwPage.openBox) {
      HwPage.openBox = 0;
      dialog.close();
    }
    HwPage.element('box-caption').textContent = UTF8ToString(caption);
    HwPage.element('box-text').textContent = UTF8ToString(text);
    HwPage.openBox = box;
    dialog.showModal();
  },

  hw_page_close_box__deps: ['$HwPage'],
  hw_page_close_box: function(box) {
    if (HwPage.openBox != box) return;
    HwPage.openBox = 0;  // taken away unanswered
    HwPage.element('box').close();
  },
});
