// The WebGL presenter's page side (webgl_presenter.cpp).
mergeInto(LibraryManager.library, {
  $HwWebGl: {
    gl: null,
    program: null,
    indices: null,
    palette: null,
    lost: false,
    // The indices' first row, the texture's first, is the picture's top.
    vertex: 'attribute vec2 corner; varying vec2 at;' +
        'void main() { at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;' +
        ' gl_Position = vec4(corner, 0.0, 1.0); }',
    // Each pel's index, exact in a byte texture, picks its colour's texel; the colours are
    // 0x00RRGGBB words, whose bytes in memory are blue, green, red.
    fragment: 'precision mediump float; varying vec2 at;' +
        'uniform sampler2D indices; uniform sampler2D palette;' +
        'void main() { float i = floor(texture2D(indices, at).r * 255.0 + 0.5);' +
        ' vec4 c = texture2D(palette, vec2((i + 0.5) / 256.0, 0.5));' +
        ' gl_FragColor = vec4(c.b, c.g, c.r, 1.0); }',
    shader: function(gl, type, source) {
      var shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
    },
    texture: function(gl, unit) {
      var texture = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return texture;
    },
  },

  hw_webgl_open__deps: ['$HwWebGl', '$HwCanvasElement'],
  hw_webgl_open: function(renderer, size) {
    var canvas = HwCanvasElement.fresh('webgl');
    // preserveDrawingBuffer: the picture stays readable (tests, screenshots) after the frame.
    var gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false,
                                         preserveDrawingBuffer: true});
    if (!gl) return 0;
    var vertex = HwWebGl.shader(gl, gl.VERTEX_SHADER, HwWebGl.vertex);
    var fragment = HwWebGl.shader(gl, gl.FRAGMENT_SHADER, HwWebGl.fragment);
    var program = gl.createProgram();
    if (!vertex || !fragment) return 0;
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.bindAttribLocation(program, 0, 'corner');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return 0;
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    HwWebGl.indices = HwWebGl.texture(gl, 0);
    HwWebGl.palette = HwWebGl.texture(gl, 1);
    gl.uniform1i(gl.getUniformLocation(program, 'indices'), 0);
    gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
    HwWebGl.gl = gl;
    HwWebGl.lost = false;
    canvas.addEventListener('webglcontextlost', function(event) {
      event.preventDefault();
      if (HwWebGl.gl !== gl) return;
      HwWebGl.lost = true;
      Module['_hw_webgl_lost']();
    });
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var name = String(info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL)
                           : gl.getParameter(gl.RENDERER));
    stringToUTF8(name, renderer, size);
    return /SwiftShader|llvmpipe|softpipe|Software/i.test(name) ? 2 : 1;
  },

  hw_webgl_indices__deps: ['$HwWebGl'],
  hw_webgl_indices: function(pels, width, height, stride) {
    var gl = HwWebGl.gl;
    if (!gl || HwWebGl.lost) return 0;
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, HwWebGl.indices);
    // WebGL 1 takes rows only as they lie: rows wider than the picture are packed first.
    var bytes = HEAPU8.subarray(pels, pels + stride * height);
    if (stride != width) {
      var packed = new Uint8Array(width * height);
      for (var y = 0; y < height; ++y) {
        packed.set(HEAPU8.subarray(pels + y * stride, pels + y * stride + width), y * width);
      }
      bytes = packed;
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE,
                  gl.UNSIGNED_BYTE, bytes);
    return gl.getError() == gl.NO_ERROR ? 1 : 0;
  },

  hw_webgl_draw__deps: ['$HwWebGl'],
  hw_webgl_draw: function(lookup, width, height) {
    var gl = HwWebGl.gl;
    if (!gl || HwWebGl.lost || gl.isContextLost()) return 0;
    var canvas = gl.canvas;
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    gl.viewport(0, 0, width, height);
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, HwWebGl.palette);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                  HEAPU8.subarray(lookup, lookup + 1024));
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    // What tests and the bench count: pictures that reached the page, and the time of the
    // kernel's turn whose state they show.
    Module['pictures'] = (Module['pictures'] || 0) + 1;
    Module['pictureTime'] = Module['kernelTime'];
    return 1;
  },

  hw_webgl_close__deps: ['$HwWebGl'],
  hw_webgl_close: function() {
    HwWebGl.gl = null;
  },
});
