// The 2D canvas presenter's page side (canvas_presenter.cpp).
mergeInto(LibraryManager.library, {
  $HwCanvas: {context: null},

  hw_canvas_open__deps: ['$HwCanvas', '$HwCanvasElement'],
  hw_canvas_open: function() {
    var canvas = HwCanvasElement.fresh('2d');
    HwCanvas.context = canvas ? canvas.getContext('2d', {alpha: false}) : null;
    return HwCanvas.context ? 1 : 0;
  },

  hw_canvas_put__deps: ['$HwCanvas'],
  hw_canvas_put: function(rgba, width, height) {
    var context = HwCanvas.context;
    var canvas = context.canvas;
    // The backing store takes the picture's size with the picture, never before: until then the
    // old picture stands, stretched, rather than a blank.
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    // What tests and the bench count: pictures that reached the page, and the time of the
    // kernel's turn whose state they show.
    Module['pictures'] = (Module['pictures'] || 0) + 1;
    Module['pictureTime'] = Module['kernelTime'];
  },

  hw_canvas_close__deps: ['$HwCanvas'],
  hw_canvas_close: function() {
    HwCanvas.context = null;
  },
});
