// The modal message box: the loop keeps running under it until it closes.
#include "window/message_box_state.h"
#include "window/message_loop.h"
#include "window/window_table.h"

using namespace platform::window;

ULONG WinMessageBox(HWND /*parent*/, HWND owner, PCSZ text, PCSZ caption, ULONG /*windowId*/,
                    ULONG /*style*/) {
  HWND ownerFrame = NULLHANDLE;
  if (WindowEntry* window = Windows().Find(owner)) {
    ownerFrame = window->kind == Kind::Frame ? window->handle : window->frame;
  }
  const ULONG box = OpenMessageBoxId();
  CurrentDriver().OpenMessageBox(box, ownerFrame, text != nullptr ? text : "",
                                 caption != nullptr ? caption : "");
  // The application's messages keep flowing. A WM_QUIT ends the box unanswered and goes back on
  // the queue, so that the loop it was meant for ends too: a program told to quit while a box is
  // open must not wait for someone to answer it.
  QMSG message;
  while (NextMessage(message, box)) {
    if (message.msg == WM_QUIT) {
      CloseMessageBox(box);
      CurrentDriver().DismissMessageBox(box);
      WinPostMsg(message.hwnd, WM_QUIT, message.mp1, message.mp2);
      return MBID_ERROR;
    }
    WinDispatchMsg(0, &message);
  }
  return MBID_OK;
}
