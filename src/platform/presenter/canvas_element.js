// What the page's presenters share: the client's canvas element, #client in the page. A canvas
// gives one kind of context for its life, so a presenter taking over from another of another
// kind gets a fresh element in the same place (the page watches the area around it for sizes).
mergeInto(LibraryManager.library, {
  $HwCanvasElement: {
    fresh: function(kind) {
      var canvas = document.getElementById('client');
      if (!canvas) return null;
      if (canvas.dataset.context && canvas.dataset.context != kind) {
        var replacement = document.createElement('canvas');
        replacement.id = 'client';
        replacement.width = canvas.width;
        replacement.height = canvas.height;
        canvas.replaceWith(replacement);
        canvas = replacement;
      }
      canvas.dataset.context = kind;
      return canvas;
    },
  },
});
