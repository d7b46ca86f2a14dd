#!/bin/bash
# scripts/deps-graph keeps the layer's rules: on the tree as it is, and on copies of it with one
# forbidden use put in, each of which it must name and fail on.
# Usage: deps_graph_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
graph=$source_dir/scripts/deps-graph
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

if ! out=$("$graph" "$build_dir" 2>&1); then
  echo "FAIL: the tree as it is breaks a rule:"
  echo "$out" | sed -n '/^== drivers/,$p'
  failures=$((failures + 1))
fi

# file that gets the include | the include | what the report must say
cases=(
  'driver/saver/saver_driver.cpp|presenter/x11/image_reuse.h|driver/saver/saver_driver -> presenter/x11/image_reuse: a presenter.s insides'
  'driver/gtk/presenting_area.h|presenter/x11/image_reuse.h|driver/gtk/presenting_area -> presenter/x11/image_reuse: a presenter.s insides'
  'driver/gtk/gtk_frame.cpp|driver/saver/saver_options.h|driver/gtk/gtk_frame -> driver/saver/saver_options: another driver'
  'driver/headless/headless_driver.cpp|window/window_table.h|^driver/headless/headless_driver -> window/window_table'
  'presenter/cairo/cairo_presenter.cpp|driver/gtk/system_menu.h|presenter/cairo/cairo_presenter -> driver/gtk/system_menu: a driver.s files'
  'presenter/wayland/wayland_presenter.cpp|presenter/x11/x11_presenter.h|presenter/wayland/wayland_presenter -> presenter/x11/x11_presenter: another presenter'
  'driver/wake_fd.cpp|presenter/cairo/cairo_presenter.h|driver/wake_fd -> presenter/cairo/cairo_presenter: a presenter'
  'driver/saver/saver_driver.cpp|presenter/choice/presenter_fault.h|driver/saver/saver_driver -> presenter/choice/presenter_fault: a presenter.s insides'
  'presenter/choice/x11_choice.cpp|presenter/gl/gl_picture.h|presenter/choice/x11_choice -> presenter/gl/gl_picture: another presenter'
  'presenter/gl/gl_x11_presenter.cpp|presenter/choice/x11_choice.h|presenter/gl/gl_x11_presenter -> presenter/choice/x11_choice: another presenter'
  'presenter/wayland_surface/subsurface.cpp|presenter/x11/image_reuse.h|presenter/wayland_surface/subsurface -> presenter/x11/image_reuse: another presenter'
  'presenter/wayland_surface/scale.cpp|driver/gtk/system_menu.h|presenter/wayland_surface/scale -> driver/gtk/system_menu: a driver.s files'
  'window/frame.cpp|harness/program_clock.h|window/frame -> harness/program_clock: the harness'
  'driver/headless/headless_driver.cpp|harness/call_recorder.h|driver/headless/headless_driver -> harness/call_recorder: the harness'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  rm -rf "$work/platform"
  cp -r "$source_dir/src/platform" "$work/platform"
  sed -i "1a #include \"$include\"" "$work/platform/$file"
  out=$("$graph" "$build_dir" "$work/platform" 2>&1)
  status=$?
  if [ $status -ne 1 ] || ! grep -q -- "$expected" <<<"$out"; then
    echo "FAIL: $file including $include: status $status, report:"
    echo "$out" | sed -n '/^== drivers/,$p'
    failures=$((failures + 1))
  fi
done

[ $failures -eq 0 ] && echo "deps-graph: the tree keeps the rules; ${#cases[@]} forbidden uses found"
exit $((failures > 0))
