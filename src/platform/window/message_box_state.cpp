/*
 * Numbers message boxes from 1 upwards, leaving 0 to mean no box, and remembers which are open;
 * closing one twice does nothing.
 */
#include "window/message_box_state.h"

#include <set>

namespace platform::window {
namespace {

struct Boxes {
  ULONG last = 0;
  std::set<ULONG> open;
};

Boxes& boxes() {
  static auto& state = *new Boxes;
  return state;
}

}  // namespace

ULONG OpenMessageBoxId() {
  ULONG box = ++boxes().last;
  boxes().open.insert(box);
  return box;
}

bool MessageBoxOpen(ULONG box) {
  return boxes().open.count(box) != 0;
}
void CloseMessageBox(ULONG box) {
  boxes().open.erase(box);
}

}  // namespace platform::window
