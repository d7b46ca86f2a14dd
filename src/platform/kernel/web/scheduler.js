// The page's side of the cooperative kernel (scheduler.cpp): when it runs, and ending.
mergeInto(LibraryManager.library, {
  $HwKernel: {
    runQueued: false,
    frameAsked: false,
    timer: null,
    deadline: -1,
    ended: false,
    // A page paces the clock by its frames; a worker without them, or node, by timers. (A
    // function: the library's plain values are taken when it is compiled, not in the page.)
    byFrames: function() {
      return typeof requestAnimationFrame == 'function' && typeof document != 'undefined';
    },
    run: function(now, frame) {
      if (HwKernel.ended) return;
      // What tests count: every time the page gave the program's threads a turn, and the time
      // they were given (a frame's): what a picture made in this turn shows.
      Module['kernelRuns'] = (Module['kernelRuns'] || 0) + 1;
      Module['kernelTime'] = now;
      Module['_hw_kernel_run'](now, frame);
    },
    onFrame: function(time) {
      HwKernel.frameAsked = false;
      if (HwKernel.deadline < 0) return;
      // rAF's time is the frame's start: what this frame shows is the state at that moment.
      if (time >= HwKernel.deadline) {
        HwKernel.run(time, 1);
      } else {
        HwKernel.frameAsked = true;
        requestAnimationFrame(HwKernel.onFrame);
      }
    },
  },

  hw_kernel_clock: function() {
    return performance.now();
  },

  hw_kernel_request_run__deps: ['$HwKernel'],
  hw_kernel_request_run: function() {
    if (HwKernel.runQueued || HwKernel.ended) return;
    HwKernel.runQueued = true;
    queueMicrotask(function() {
      HwKernel.runQueued = false;
      HwKernel.run(performance.now(), 0);
    });
  },

  hw_kernel_run_at__deps: ['$HwKernel'],
  hw_kernel_run_at: function(deadline) {
    HwKernel.deadline = deadline;
    if (deadline < 0) return;
    if (HwKernel.byFrames()) {
      if (!HwKernel.frameAsked) {
        HwKernel.frameAsked = true;
        requestAnimationFrame(HwKernel.onFrame);
      }
      return;
    }
    if (HwKernel.timer !== null) clearTimeout(HwKernel.timer);
    HwKernel.timer = setTimeout(function() {
      HwKernel.timer = null;
      HwKernel.run(Math.max(performance.now(), deadline), 1);
    }, Math.max(0, deadline - performance.now()));
  },

  hw_kernel_end__deps: ['$HwKernel'],
  hw_kernel_end: function(status) {
    HwKernel.ended = true;
    if (HwKernel.timer !== null) clearTimeout(HwKernel.timer);
    if (Module['onProgramEnd']) {
      Module['onProgramEnd'](status);
    } else if (typeof process == 'object' && typeof process.exit == 'function') {  // node
      // After the current turn: what the program wrote is flushed first.
      setTimeout(function() { process.exit(status); }, 0);
    }
  },
});
